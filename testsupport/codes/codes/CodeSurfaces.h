// Code images and surfaces: a module grid placed in the world (centre, module size, turn, mirror,
// printed or dot-peened modules) sampled into grey images or uniform surfaces whose heights carry the
// code raised or engraved, on a tilted plane, with noise, dropouts and holes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zDefs.h>
#include "CodeEncoders.h"

namespace CodeImages {

struct CodeLayout {
  ModuleGrid grid;
  double centreX = 0, centreY = 0; // world units
  double module = 1.0;             // module side in world units
  double barHeight = 0;            // one-row grids: bar length (0: 20 modules)
  double angleDeg = 0;             // turned counter-clockwise in world x/y
  bool mirrored = false;           // mirrored along x
  bool dots = false;               // dark modules as discs
  double dotDiameter = 0.8;        // in modules
  // Perspective: a point at distance v from the centre across the code (world units, before the
  // turn) is drawn (1 + perspective * v) times as far from the centre, so one side of the code
  // looks larger than the other.
  double perspective = 0;
};

// How dark the code is at a world point: 0 (light) to 1 (dark), sampled `supersample`^2 times over
// the pixel footprint (sx, sy).
double Darkness(const CodeLayout& layout, double x, double y, double sx, double sy, int supersample = 3);

// A grey image (rows x cols, row order) of the layout over the grid offset + (c * sx, r * sy): dark
// modules `dark`, the rest `light`.
std::vector<uint8_t> RenderGrey(const CodeLayout& layout, int cols, int rows, const zPoint3d64f& offset, double sx,
                                double sy, uint8_t dark = 20, uint8_t light = 235);

struct SurfaceSpec {
  int cols = 200, rows = 200;
  zPoint3d64f offset{0, 0, 0};
  zPoint3d64f scale{0.1, 0.1, 0.001};
  double baseHeight = 1.0;   // world z of the light surface
  double depth = 0.2;        // world z of the code: raised above, or engraved below
  bool engraved = false;
  double tiltX = 0, tiltY = 0; // world dz per world unit in x and y
  double noise = 0;          // standard deviation of height noise, world units
  double dropouts = 0;       // fraction of points made null
  double holeX = 0, holeY = 0, holeRadius = 0; // a round hole of null points (radius 0: none)
  bool intensity = false;    // add an intensity layer carrying the code (dark 20, light 235)
  bool flatHeights = false;  // heights without the code (the code only in the intensity)
  uint64_t seed = 1;
  // Degradations of real scans and photos:
  double blur = 0;           // the code's edges blurred: Gaussian standard deviation in points
  double unevenDepth = 0;    // share (0 to 1) by which the code's depth sinks in a smooth wave over the surface
  int spikes = 0;            // points set to the extremes, +32000 and -30000 raw in turn
};

// A line of text drawn with a font, as a grid of dots (1 for ink): `capDots` dots from the top of a
// capital to the baseline, edges anti-aliased by the font's own rendering.
ModuleGrid TextGrid(const std::string& text, int capDots);
// An arrow pointing along the grid's columns, `side` dots square.
ModuleGrid ArrowGrid(int side);

// What a label prints or marks beside its code, in the code's own frame (turned with it): a line of
// text under the code, rules above and below it across the label and an arrow at its side, each
// `gap` modules from the code's edge (the arrow beside a one-dimensional code outside its quiet zone).
struct LabelSpec {
  std::string caption;
  double captionHeight = 1.0; // world units, a capital's height
  double gap = 2.0;           // modules between the code and what stands beside it
  double rule = 1.0;          // rule thickness in modules (0: no rules)
  bool arrow = true;
};
// The code's layout followed by the layouts of its label.
std::vector<CodeLayout> Label(const CodeLayout& code, const LabelSpec& label);

// A uniform surface message (TvSurfaceMsg) with the code; `layouts` may hold several codes.
Tl::Object MakeCodeSurface(const std::vector<CodeLayout>& layouts, const SurfaceSpec& spec);
Tl::Object MakeCodeSurface(const CodeLayout& layout, const SurfaceSpec& spec);

} // namespace CodeImages
