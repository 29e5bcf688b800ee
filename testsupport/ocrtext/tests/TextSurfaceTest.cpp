/*
 * Checks RenderTextSurface on flat planes whose heights can be predicted exactly, the grid sizing
 * by pitch and minimum size, determinism by seed, the transfer into a surface message, and the
 * refusal of bad specs.
 */
#include <ocrtext/TextSurface.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

namespace {

using OcrText::RenderTextSurface;
using OcrText::TextSurfaceSpec;

// No tilt and no noise, so each height is base plus depth times coverage; with the default base
// 1.0 mm and 0.001 mm per count the plane sits at 1000 counts.
TextSurfaceSpec Flat(const char* text, double depth) {
  TextSurfaceSpec spec;
  spec.text = text;
  spec.depth = depth;
  spec.tiltX = spec.tiltY = 0.0;
  spec.noise = 0.0;
  return spec;
}

// Points standing more than half the depth away from the plane.
size_t InkPoints(const OcrText::TextSurface& s, double depth, double zScale, double base) {
  // The sign of half picks the direction: a 0.25 mm raise counts points above 1125, a -0.25 mm
  // engraving counts points below 875.
  const double plane = base / zScale, half = 0.5 * depth / zScale;
  return static_cast<size_t>(std::count_if(s.heights.begin(), s.heights.end(), [&](int16_t h) {
    return half > 0 ? h > plane + half : h < plane + half;
  }));
}

TEST(OcrText_TextSurface, RaisedAndEngravedTextLeaveThePlaneByTheDepth) {
  const auto raised = RenderTextSurface(Flat("HI", 0.25));
  const auto engraved = RenderTextSurface(Flat("HI", -0.25));
  ASSERT_EQ(raised.heights.size(), static_cast<size_t>(raised.width) * raised.length);
  // Full coverage gives (1.0 + 0.25) / 0.001 = 1250 counts; the engraved minimum is (1.0 - 0.25) /
  // 0.001 = 750.
  EXPECT_EQ(*std::max_element(raised.heights.begin(), raised.heights.end()), 1250);
  EXPECT_EQ(*std::min_element(raised.heights.begin(), raised.heights.end()), 1000);
  EXPECT_EQ(*std::min_element(engraved.heights.begin(), engraved.heights.end()), 750);
  const size_t ink = InkPoints(raised, 0.25, 0.001, 1.0);
  EXPECT_GT(ink, raised.heights.size() / 20);
  EXPECT_LT(ink, raised.heights.size() / 2);
  // The same glyphs give the same coverage, so the engraved count mirrors the raised one.
  EXPECT_EQ(InkPoints(engraved, -0.25, 0.001, 1.0), ink);
  // The ink box lies inside the margin and holds the ink.
  const auto [x, y, w, h] = raised.textBox;
  EXPECT_GT(x, 0u);
  EXPECT_GT(y, 0u);
  EXPECT_LT(x + w, raised.width);
  EXPECT_LT(y + h, raised.length);
  // A 1.6 mm capital at the default 0.04 mm pitch spans about 40 rows.
  EXPECT_NEAR(h * 0.04, 1.6, 0.1); // a capital's height
}

TEST(OcrText_TextSurface, PitchAndSizeSetThePointGrid) {
  auto spec = Flat("AB", 0.2);
  const auto square = RenderTextSurface(spec);
  spec.pitchY = 0.08;
  const auto coarse = RenderTextSurface(spec);
  EXPECT_EQ(coarse.width, square.width);
  // Doubling pitchY halves the rows, within one for truncation, while columns stay the same.
  EXPECT_NEAR(coarse.length, square.length / 2.0, 1.0);
  EXPECT_DOUBLE_EQ(coarse.scale[1], 0.08);
  spec.width = 2000;
  spec.length = 400;
  const auto big = RenderTextSurface(spec);
  EXPECT_GE(big.width, 2000u);
  EXPECT_GE(big.length, 400u);
}

TEST(OcrText_TextSurface, NoiseTiltAndMissingPointsFollowTheSeed) {
  TextSurfaceSpec spec;
  spec.text = "7";
  spec.nullFraction = 0.1;
  const auto a = RenderTextSurface(spec);
  const auto b = RenderTextSurface(spec);
  EXPECT_EQ(a.heights, b.heights);
  spec.seed = 2;
  EXPECT_NE(RenderTextSurface(spec).heights, a.heights);
  const auto nulls = std::count(a.heights.begin(), a.heights.end(), int16_t{-32768});
  // About 10% of points are null, within 2 percentage points.
  EXPECT_NEAR(static_cast<double>(nulls) / a.heights.size(), 0.1, 0.02);
  // The plane falls along y: the first row's first point stands above the last row's.
  const int16_t first = a.heights[0] != -32768 ? a.heights[0] : a.heights[1];
  const size_t lastRow = static_cast<size_t>(a.length - 1) * a.width;
  const int16_t last = a.heights[lastRow] != -32768 ? a.heights[lastRow] : a.heights[lastRow + 1];
  EXPECT_GT(first, last);
}

TEST(OcrText_TextSurface, MessageCarriesHeightsIntensitiesAndGeometry) {
  const auto s = RenderTextSurface(Flat("X", 0.2));
  const Tl::Object msg = OcrText::ToSurfaceMsg(s, true);
  EXPECT_EQ(TvSurfaceMsg_Width(msg.Get()), s.width);
  EXPECT_EQ(TvSurfaceMsg_Length(msg.Get()), s.length);
  ASSERT_TRUE(TvSurfaceMsg_HasIntensity(msg.Get()));
  const auto* h = static_cast<const int16_t*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg.Get(), 0)));
  EXPECT_TRUE(std::equal(s.heights.begin(), s.heights.end(), h));
  // The default pitchX of 0.04 mm becomes the message's x scale.
  EXPECT_DOUBLE_EQ(TvSurfaceMsg_Scale(msg.Get()).x, 0.04);
}

TEST(OcrText_TextSurface, RefusesAMissingFontAndBadPitches) {
  auto spec = Flat("A", 0.2);
  spec.font = "/nonexistent/font.ttf";
  // The missing font fails when FreeType opens the face; the zero pitch fails in the spec check
  // before any rendering.
  EXPECT_THROW(RenderTextSurface(spec), std::runtime_error);
  spec = Flat("A", 0.2);
  spec.pitchX = 0.0;
  EXPECT_THROW(RenderTextSurface(spec), std::runtime_error);
}

} // namespace
