#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

#include "OcrTestSupport.h"
#include "RegionImage.h"

namespace {

using namespace Nd::Tools;
using Nd::ZykHelper::FlexibleSurfaceRegion;
using U8Rows = std::vector<std::vector<uint8_t>>;
constexpr int16_t N = -32768;

// A 4 x 3 surface (columns x rows) unless told: offset (10, 20, 1), pitch (0.5, 0.25, 0.01).
Tl::Object Surface(const std::vector<int16_t>& heights, const std::vector<uint8_t>& intensities = {}, size_t cols = 4,
                   size_t rows = 3) {
  Tl::Object msg;
  TvSurfaceMsg_Construct(msg.Out(), z16s_Type(), cols, rows, !intensities.empty(), nullptr);
  std::memcpy(zArray2_Data(TvSurfaceMsg_PointsArray(msg.Get(), 0)), heights.data(), heights.size() * 2);
  if (!intensities.empty())
    std::memcpy(zArray2_Data(TvSurfaceMsg_IntensityArray(msg.Get(), 0)), intensities.data(), intensities.size());
  TvSurfaceMsg_SetOffset(msg.Get(), {10.0, 20.0, 1.0});
  TvSurfaceMsg_SetScale(msg.Get(), {0.5, 0.25, 0.01});
  return msg;
}

// A box of w x h points from column x, row y, placed in world units on the surface below.
struct Box {
  int32_t x, y, w, h;
};

struct Extracted {
  U8Rows image;
  bool present = false;
  zPoint3d64f corner{}, label{};
};

Extracted Extract(zObject msg, Box box, OcrDataType type, bool lightOnDark) {
  FlexibleSurfaceRegion region(0, 16);
  region.fullSurface = false;
  auto& r = region.Box(0);
  r.x = 10.0 + (box.x + (box.w - 1) / 2.0) * 0.5;
  r.y = 20.0 + (box.y + (box.h - 1) / 2.0) * 0.25;
  r.width = (box.w - 0.5) * 0.5;
  r.length = (box.h - 0.5) * 0.25;
  Extracted e;
  const Tl::Object image = ExtractRegionImage(msg, region, type, lightOnDark, e.corner, e.label, nullptr);
  e.present = static_cast<bool>(image);
  if (image) e.image = OcrTesting::ReadArray<uint8_t>(image.Get());
  return e;
}

const std::vector<int16_t> kHeights = {
    100, 200, 300, 400, //
    150, N,   350, 450, //
    100, 100, 100, 500,
};

TEST(SurfaceOcr_ExtractInput, HeightsBecomeGreyWithRaisedPartsDark) {
  const Tl::Object msg = Surface(kHeights);
  const struct {
    const char* name;
    Box box;
    bool lightOnDark;
    U8Rows expected;
    double labelZ;
  } cases[] = {
      // Box (1,0) 2 x 2: heights 200 300 / null 350, range 200..350; the null point is left out.
      {"raised", {1, 0, 2, 2}, true, {{254, 84}, {255, 0}}, 1.0 + 350 * 0.01},
      {"engraved", {1, 0, 2, 2}, false, {{0, 169}, {255, 254}}, 1.0 + 350 * 0.01},
      // A box that reaches past the surface is clipped to it.
      {"clipped", {2, 1, 5, 5}, false, {{158, 222}, {0, 254}}, 1.0 + 500 * 0.01},
  };
  for (const auto& c : cases) {
    const Extracted e = Extract(msg.Get(), c.box, OcrDataType::Heightmap, c.lightOnDark);
    ASSERT_TRUE(e.present) << c.name;
    EXPECT_EQ(e.image, c.expected) << c.name;
    EXPECT_DOUBLE_EQ(e.label.z, c.labelZ) << c.name;
  }
  const Extracted clipped = Extract(msg.Get(), {2, 1, 5, 5}, OcrDataType::Heightmap, false);
  EXPECT_DOUBLE_EQ(clipped.corner.x, 10.0 + 2 * 0.5);
  EXPECT_DOUBLE_EQ(clipped.corner.y, 20.0 + 1 * 0.25);
  EXPECT_DOUBLE_EQ(clipped.corner.z, 1.0);
  EXPECT_DOUBLE_EQ(clipped.label.x, clipped.corner.x);
}

TEST(SurfaceOcr_ExtractInput, NullHeightsAreNeitherMeasuredNorRead) {
  std::vector<int16_t> heights(12, 0);
  heights[5] = 10;
  heights[0] = heights[11] = N;
  const Tl::Object msg = Surface(heights);
  const Extracted e = Extract(msg.Get(), {0, 0, 4, 3}, OcrDataType::Heightmap, false);
  EXPECT_EQ(e.image, (U8Rows{{255, 0, 0, 0}, {0, 254, 0, 0}, {0, 0, 0, 255}}));
  EXPECT_DOUBLE_EQ(e.label.z, 1.0 + 10 * 0.01);
  // Only null heights: nothing but null pixels, the label at z 0.
  const Tl::Object empty = Surface(std::vector<int16_t>(12, N), std::vector<uint8_t>(12, 9));
  for (const OcrDataType type : {OcrDataType::Heightmap, OcrDataType::Intensity}) {
    const Extracted none = Extract(empty.Get(), {0, 0, 4, 3}, type, true);
    ASSERT_TRUE(none.present);
    EXPECT_EQ(none.image, U8Rows(3, std::vector<uint8_t>(4, 255)));
    EXPECT_DOUBLE_EQ(none.label.z, 0.0);
  }
}

TEST(SurfaceOcr_ExtractInput, IntensitiesInvertWithinTheirRange) {
  const std::vector<uint8_t> grey = {0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90, 1};
  const Tl::Object msg = Surface(kHeights, grey);
  const Extracted bright = Extract(msg.Get(), {0, 0, 4, 2}, OcrDataType::Intensity, true);
  EXPECT_EQ(bright.image, (U8Rows{{254, 0, 245, 235}, {225, 255, 205, 195}}));
  const Extracted dark = Extract(msg.Get(), {0, 0, 4, 2}, OcrDataType::Intensity, false);
  // A bright 255 becomes 254: only points outside the region are null.
  EXPECT_EQ(dark.image, (U8Rows{{0, 254, 10, 20}, {30, 255, 50, 60}}));
  EXPECT_DOUBLE_EQ(dark.label.z, 1.0 + 450 * 0.01);
}

TEST(SurfaceOcr_ExtractInput, BoxesOutsideTheSurfaceGiveNoImage) {
  const Tl::Object msg = Surface(kHeights);
  for (const Box box : {Box{4, 0, 3, 3}, Box{-5, 0, 5, 3}, Box{0, 3, 4, 1}, Box{2147483000, 2147483000, 2000, 2000}}) {
    const Extracted e = Extract(msg.Get(), box, OcrDataType::Heightmap, true);
    EXPECT_FALSE(e.present) << box.x << "," << box.y;
    EXPECT_DOUBLE_EQ(e.label.z, 0.0);
  }
}

// A tilted 40 x 30 plane with a raised block: no two heights at either end are alike, as on a scan.
std::vector<int16_t> TiltedBlock() {
  std::vector<int16_t> heights(40 * 30);
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c)
      heights[static_cast<size_t>(r * 40 + c)] =
          static_cast<int16_t>(100 + c + r + (r >= 10 && r < 20 && c >= 10 && c < 30 ? 300 : 0));
  return heights;
}

// The region's lowest to highest height onto 0 .. 254, raised parts dark: what a clean surface gives.
U8Rows MinToMax(const std::vector<int16_t>& heights) {
  const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
  U8Rows image(30, std::vector<uint8_t>(40));
  for (size_t i = 0; i < heights.size(); ++i) {
    const int inverted = *highest + *lowest - heights[i];
    image[i / 40][i % 40] =
        static_cast<uint8_t>(254.0f * static_cast<float>(inverted - *lowest) / static_cast<float>(*highest - *lowest));
  }
  return image;
}

TEST(SurfaceOcr_ExtractInput, OutlyingHeightsDoNotDecideTheGreyRange) {
  const std::vector<int16_t> clean = TiltedBlock();
  const U8Rows expected = MinToMax(clean);
  // The clean surface maps from its lowest to its highest height.
  const Tl::Object cleanMsg = Surface(clean, {}, 40, 30);
  EXPECT_EQ(Extract(cleanMsg.Get(), {0, 0, 40, 30}, OcrDataType::Heightmap, true).image, expected);

  const struct {
    const char* name;
    size_t at;
    int16_t height;
    uint8_t grey; // where the outlier lies: the bound it is clamped to, inverted
  } cases[] = {
      {"spike", 5 * 40 + 3, 30000, 0},
      {"spike on the text", 15 * 40 + 20, 30000, 0},
      {"pit", 25 * 40 + 35, -30000, 254},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> heights = clean;
    heights[c.at] = c.height;
    const Tl::Object msg = Surface(heights, {}, 40, 30);
    const Extracted e = Extract(msg.Get(), {0, 0, 40, 30}, OcrDataType::Heightmap, true);
    U8Rows wanted = expected;
    wanted[c.at / 40][c.at % 40] = c.grey;
    // Every other point keeps its grey level, to within one.
    ASSERT_EQ(e.image.size(), wanted.size()) << c.name;
    for (size_t r = 0; r < wanted.size(); ++r)
      for (size_t col = 0; col < wanted[r].size(); ++col)
        EXPECT_NEAR(e.image[r][col], wanted[r][col], 1) << c.name << " at " << r << "," << col;
    // The label stays on the highest point, spike or not.
    EXPECT_DOUBLE_EQ(e.label.z, 1.0 + std::max<int>(c.height, 448) * 0.01) << c.name;
  }
}

} // namespace
