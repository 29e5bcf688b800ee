// Text rendered from a font into height maps and intensity images, read end to end by the tool.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <TlVision/TlVision.h>

#include "OcrToolFixtures.h"

namespace {

using OcrTesting::HarnessedOcr;
using Params = std::vector<std::pair<std::string, TlPryx::Json>>;

Params Local(Params more = {}) {
  Params params = OcrTesting::LocalThreshold();
  params.insert(params.end(), more.begin(), more.end());
  return params;
}
using OcrText::RenderTextSurface;
using OcrText::TextSurfaceSpec;

struct ReadCase {
  const char* name;
  TextSurfaceSpec spec;
  bool intensity;
  std::vector<std::pair<std::string, TlPryx::Json>> params;
  const char* expected;
  int spikes = 0; // points raised by 1 mm, as a laser scan has them
};

TextSurfaceSpec Text(const char* text) {
  TextSurfaceSpec spec;
  spec.text = text;
  return spec;
}

TextSurfaceSpec Engraved(const char* text) {
  TextSurfaceSpec spec = Text(text);
  spec.depth = -0.25;
  return spec;
}

TextSurfaceSpec DarkPrint(const char* text) {
  TextSurfaceSpec spec = Text(text);
  spec.depth = 0.0;
  spec.textIntensity = 30;
  spec.backgroundIntensity = 200;
  return spec;
}

TextSurfaceSpec Anisotropic(const char* text) {
  TextSurfaceSpec spec = Text(text);
  spec.pitchX = 0.03;
  spec.pitchY = 0.12; // a capital is 13 rows high: the engine needs the rows resampled
  return spec;
}

TextSurfaceSpec Level(const char* text) {
  TextSurfaceSpec spec = Text(text);
  spec.tiltX = 0.002;
  spec.tiltY = 0.001;
  return spec;
}

TextSurfaceSpec Holes(const char* text) {
  TextSurfaceSpec spec = Text(text);
  spec.nullFraction = 0.03;
  return spec;
}

TEST(SurfaceOcr_Reading, TextOnSurfacesReadsExactly) {
  const ReadCase cases[] = {
      {"raised, tilted", Text("LOT 42A7"), false, Local(), "LOT 42A7"},
      {"raised, level", Level("K9-B2"), false, {}, "K9-B2"},
      {"engraved", Engraved("SN 90317"), false, Local({{"LightOnDark", false}}), "SN 90317"},
      {"bright print", Text("ZYK-2026"), true, {{"DataType", "Intensity"}}, "ZYK-2026"},
      {"dark print", DarkPrint("BATCH 17"), true, {{"DataType", "Intensity"}, {"LightOnDark", false}}, "BATCH 17"},
      {"two lines", Text("AB12\nCD34"), false, Local({{"MultiLines", true}}), "AB12\nCD34"},
      {"anisotropic pitch", Anisotropic("X7Y8Z9"), false, Local(), "X7Y8Z9"},
      {"missing points", Holes("PART 5"), false, Local(), "PART 5"},
      {"one spike", Text("LOT 42A7"), false, Local(), "LOT 42A7", 1},
      {"a few spikes", Text("SN 90317"), false, Local(), "SN 90317", 5},
      {"one spike, engraved", Engraved("K9-B2"), false, Local({{"LightOnDark", false}}), "K9-B2", 1},
  };
  for (const auto& c : cases) {
    auto surface = RenderTextSurface(c.spec);
    for (int i = 0; i < c.spikes; ++i) {
      int16_t& h = surface.heights[(surface.heights.size() / 7) * static_cast<size_t>(i + 1)];
      h = static_cast<int16_t>(h + 1.0 / c.spec.zScale);
    }
    HarnessedOcr ocr(c.params);
    ocr.Cover();
    ocr.runner->SetParam("Validation", std::string(c.expected));
    const auto reading = ocr.Run(OcrText::ToSurfaceMsg(surface, c.intensity));
    ASSERT_TRUE(reading.ran) << c.name;
    EXPECT_EQ(reading.Text(), c.expected) << c.name;
    EXPECT_EQ(reading.Found(), 1.0) << c.name;
    EXPECT_EQ(reading.Label(), c.expected) << c.name;
  }
}


// The text surface in the middle of a level plane `width` x `length` points large, with the text
// surface's height and noise: a small marking on a large part.
OcrText::TextSurface OnLargePlane(const OcrText::TextSurface& text, uint32_t width, uint32_t length) {
  OcrText::TextSurface s = text;
  s.width = width;
  s.length = length;
  s.heights.assign(static_cast<size_t>(width) * length, 0);
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> noise(-10, 10);
  const int16_t plane = text.heights[0];
  for (auto& h : s.heights) h = static_cast<int16_t>(plane + noise(rng));
  const uint32_t x0 = (width - text.width) / 2, y0 = (length - text.length) / 2;
  for (uint32_t r = 0; r < text.length; ++r)
    std::copy_n(text.heights.begin() + static_cast<std::ptrdiff_t>(r) * text.width, text.width,
                s.heights.begin() + static_cast<std::ptrdiff_t>(y0 + r) * width + x0);
  s.intensities.assign(s.heights.size(), 0);
  return s;
}

// Isolated +2 mm spikes on a share of the points.
void AddSpikes(OcrText::TextSurface& s, double share, double zScale) {
  std::mt19937_64 rng(5);
  const auto count = static_cast<size_t>(share * static_cast<double>(s.heights.size()));
  for (size_t i = 0; i < count; ++i) {
    int16_t& h = s.heights[rng() % s.heights.size()];
    h = static_cast<int16_t>(std::min(32767.0, h + 2.0 / zScale));
  }
}

TEST(SurfaceOcr_Reading, DefaultsReadSmallTextSpikesAndTilt) {
  // The tool's defaults (Otsu over the whole surface): what a grey range from percentiles, or one
  // without the part's base plane, could not read.
  TextSurfaceSpec level = Text("LOT 42A7");
  level.tiltX = level.tiltY = 0.0;
  TextSurfaceSpec engraved = level;
  engraved.depth = -0.25;
  TextSurfaceSpec tilted = level;
  tilted.tiltX = std::tan(1.0 * 3.141592653589793 / 180); // 1 degree, rising 0.7 mm across the part
  tilted.width = 1000;
  tilted.length = 300;
  tilted.base = 2.0;
  const struct {
    const char* name;
    OcrText::TextSurface surface;
    bool lightOnDark;
  } cases[] = {
      // About 0.05 % of the points are text.
      {"small text on a large part", OnLargePlane(RenderTextSurface(level), 2400, 2000), true},
      {"1 % spikes, raised", RenderTextSurface(level), true},
      {"1 % spikes, engraved", RenderTextSurface(engraved), false},
      {"tilted by 1 degree", RenderTextSurface(tilted), true},
  };
  for (const auto& c : cases) {
    OcrText::TextSurface surface = c.surface;
    if (std::string(c.name).find("spikes") != std::string::npos) AddSpikes(surface, 0.01, level.zScale);
    HarnessedOcr ocr({{"LightOnDark", c.lightOnDark}});
    ocr.Cover();
    ocr.runner->SetParam("Validation", std::string("LOT 42A7"));
    const auto reading = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
    ASSERT_TRUE(reading.ran) << c.name;
    EXPECT_EQ(reading.Text(), "LOT 42A7") << c.name;
    EXPECT_EQ(reading.Found(), 1.0) << c.name;
  }
}

TEST(SurfaceOcr_Reading, TallTextReadsWithinItsFrame) {
  // Capitals 75 and 100 points high with the tool's defaults. The engine widens a line by ascenders
  // and descenders in proportion to its height: a frame of a few pixels cut that line, and the
  // strokes of "77" and "-B" came out as extra characters.
  const struct {
    const char* text;
    double charHeight;
  } cases[] = {{"K4-PX77", 3.0}, {"K4-PX77", 4.0}, {"K9-B2", 4.0}, {"LOT 42A7", 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << ", " << c.charHeight << " mm");
    TextSurfaceSpec spec = Text(c.text);
    spec.charHeight = c.charHeight;
    spec.tiltX = spec.tiltY = 0.0;
    HarnessedOcr ocr;
    ocr.Cover();
    const auto reading = ocr.Run(OcrText::ToSurfaceMsg(RenderTextSurface(spec), false));
    ASSERT_TRUE(reading.ran);
    EXPECT_EQ(reading.Text(), c.text);
  }
}

} // namespace
