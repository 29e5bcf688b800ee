// Text rendered from a font into height maps and intensity images, read end to end by the tool.
#include <gtest/gtest.h>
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

} // namespace
