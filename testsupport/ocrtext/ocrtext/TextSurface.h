// Text on a scanned part, made from a font: the text is rendered with FreeType, then sampled at the
// points of a uniform surface with the wanted pitch, standing above (raised) or sunk into (engraved) a
// tilted plane, with seeded noise and optionally missing points.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <Tl/Object.h>

namespace OcrText {

struct TextSurfaceSpec {
  std::string text;                        // lines separated by '\n'
  std::string font = OCRTEXT_DEFAULT_FONT; // a TrueType file
  double charHeight = 1.6;                 // mm from the top of a capital to the baseline
  double pitchX = 0.04;                    // mm between columns
  double pitchY = 0.04;                    // mm between rows
  double margin = 0.8;                     // mm of plain surface around the text
  uint32_t width = 0;                      // columns at least (0: the text and its margin)
  uint32_t length = 0;                     // rows at least
  double depth = 0.25;                     // mm; above the plane when positive, sunk when negative
  double tiltX = 0.03;                     // plane slope along x (mm per mm)
  double tiltY = -0.02;                    // along y
  double base = 1.0;                       // mm: the plane's height at the first point
  double noise = 0.01;                     // mm: half the span of the uniform noise
  double zScale = 0.001;                   // mm per height count
  double nullFraction = 0.0;               // share of points left without a height
  uint8_t textIntensity = 210;
  uint8_t backgroundIntensity = 50;
  uint64_t seed = 1;
};

struct TextSurface {
  uint32_t width = 0;  // columns
  uint32_t length = 0; // rows
  std::vector<int16_t> heights;     // row after row, -32768 for a missing point
  std::vector<uint8_t> intensities; // same layout
  std::array<double, 3> offset{0.0, 0.0, 0.0};
  std::array<double, 3> scale{0.0, 0.0, 0.0};
  // Where the text's ink lies, in points (first column and row, width and length).
  std::array<uint32_t, 4> textBox{0, 0, 0, 0};
};

// Throws std::runtime_error when the font cannot be read or the surface would be absurdly large.
TextSurface RenderTextSurface(const TextSurfaceSpec& spec);

// A host surface message (TvSurfaceMsg) holding the surface, with its intensities when asked.
Tl::Object ToSurfaceMsg(const TextSurface& surface, bool withIntensity);

} // namespace OcrText
