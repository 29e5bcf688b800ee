#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

#include <tl/ExpectTlThrow.h>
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

Extracted Extract(zObject msg, Box box, OcrDataType type, bool lightOnDark,
                  const PreparationBounds* bounds = nullptr) {
  FlexibleSurfaceRegion region(0, 16);
  region.fullSurface = false;
  auto& r = region.Box(0);
  r.x = 10.0 + (box.x + (box.w - 1) / 2.0) * 0.5;
  r.y = 20.0 + (box.y + (box.h - 1) / 2.0) * 0.25;
  r.width = (box.w - 0.5) * 0.5;
  r.length = (box.h - 0.5) * 0.25;
  Extracted e;
  const Tl::Object image = ExtractRegionImage(msg, region, type, lightOnDark, e.corner, e.label, nullptr, bounds);
  e.present = static_cast<bool>(image);
  if (image) e.image = OcrTesting::ReadArray<uint8_t>(image.Get());
  return e;
}

const std::vector<int16_t> kHeights = {
    100, 200, 300, 400, //
    150, N,   350, 450, //
    100, 100, 100, 500,
};

// An 8 x 6 level plane at 100 with a raised 3 x 3 block (400) and a point without a height.
const std::vector<int16_t> kBlock = {
    100, 100, 100, 100, 100, 100, 100, 100, //
    100, 100, 100, 400, 400, 400, 100, 100, //
    100, 100, 100, 400, 400, 400, 100, 100, //
    100, 100, 100, 400, 400, 400, 100, 100, //
    100, N,   100, 100, 100, 100, 100, 100, //
    100, 100, 100, 100, 100, 100, 100, 100,
};

TEST(SurfaceOcr_ExtractInput, HeightsBecomeGreyWithRaisedPartsDark) {
  const Tl::Object msg = Surface(kBlock, {}, 8, 6);
  const U8Rows raised = {{254, 254, 254, 254, 254, 254, 254, 254}, {254, 254, 254, 0, 0, 0, 254, 254},
                         {254, 254, 254, 0, 0, 0, 254, 254},       {254, 254, 254, 0, 0, 0, 254, 254},
                         {254, 255, 254, 254, 254, 254, 254, 254}, {254, 254, 254, 254, 254, 254, 254, 254}};
  U8Rows engraved = raised;
  for (auto& row : engraved)
    for (auto& v : row) v = v == 255 ? 255 : static_cast<uint8_t>(254 - v);
  const struct {
    const char* name;
    Box box;
    bool lightOnDark;
    U8Rows expected;
    double labelZ;
  } cases[] = {
      // The plane and the block are the grey range's two ends; the null point stays null.
      {"raised", {0, 0, 8, 6}, true, raised, 1.0 + 400 * 0.01},
      {"engraved", {0, 0, 8, 6}, false, engraved, 1.0 + 400 * 0.01},
      // A box that reaches past the surface is clipped to it: columns 4 to 7, rows 2 to 5.
      {"clipped", {4, 2, 6, 6}, false, {{254, 254, 0, 0}, {254, 254, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       1.0 + 400 * 0.01},
  };
  for (const auto& c : cases) {
    const Extracted e = Extract(msg.Get(), c.box, OcrDataType::Heightmap, c.lightOnDark);
    ASSERT_TRUE(e.present) << c.name;
    EXPECT_EQ(e.image, c.expected) << c.name;
    EXPECT_DOUBLE_EQ(e.label.z, c.labelZ) << c.name;
  }
  const Extracted clipped = Extract(msg.Get(), {4, 2, 6, 6}, OcrDataType::Heightmap, false);
  EXPECT_DOUBLE_EQ(clipped.corner.x, 10.0 + 4 * 0.5);
  EXPECT_DOUBLE_EQ(clipped.corner.y, 20.0 + 2 * 0.25);
  EXPECT_DOUBLE_EQ(clipped.corner.z, 1.0);
  EXPECT_DOUBLE_EQ(clipped.label.x, clipped.corner.x);
}

TEST(SurfaceOcr_ExtractInput, NullHeightsAreNeitherMeasuredNorRead) {
  // A raised 2 x 2 mark (a single raised point would be a spike) between two null corners.
  std::vector<int16_t> heights(12, 0);
  heights[5] = heights[6] = heights[9] = heights[10] = 10;
  heights[0] = heights[11] = N;
  const Tl::Object msg = Surface(heights);
  const Extracted e = Extract(msg.Get(), {0, 0, 4, 3}, OcrDataType::Heightmap, false);
  EXPECT_EQ(e.image, (U8Rows{{255, 0, 0, 0}, {0, 254, 254, 0}, {0, 254, 254, 255}}));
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

TEST(SurfaceOcr_ExtractInput, OutlyingHeightsDoNotDecideTheGreyRange) {
  const std::vector<int16_t> clean = TiltedBlock();
  // The tilt is taken out: the plane light, the raised block dark, each one level.
  U8Rows expected(30, std::vector<uint8_t>(40, 254));
  for (size_t r = 10; r < 20; ++r)
    for (size_t c = 10; c < 30; ++c) expected[r][c] = 0;
  const Tl::Object cleanMsg = Surface(clean, {}, 40, 30);
  EXPECT_EQ(Extract(cleanMsg.Get(), {0, 0, 40, 30}, OcrDataType::Heightmap, true).image, expected);

  const struct {
    const char* name;
    size_t at;
    int16_t height;
  } cases[] = {
      {"spike", 5 * 40 + 3, 30000},
      {"spike on the text", 15 * 40 + 20, 30000},
      {"pit", 25 * 40 + 35, -30000},
      {"pit in the text", 12 * 40 + 12, -30000},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> heights = clean;
    heights[c.at] = c.height;
    const Tl::Object msg = Surface(heights, {}, 40, 30);
    const Extracted e = Extract(msg.Get(), {0, 0, 40, 30}, OcrDataType::Heightmap, true);
    // Every point keeps its grey level; the outlier shows its neighbourhood's.
    EXPECT_EQ(e.image, expected) << c.name;
    // The label stays on the highest point, spike or not.
    EXPECT_DOUBLE_EQ(e.label.z, 1.0 + std::max<int>(c.height, 448) * 0.01) << c.name;
  }
}

// The region's image is made within the reading's time: once it passed, each pass over the region
// stops before its next band of rows and names itself; with time left, nothing changes.
TEST(SurfaceOcr_ExtractInput, StopsOnceTheReadingsTimePassedAndSaysWhere) {
  const Tl::Object msg = Surface(kHeights, std::vector<uint8_t>(12, 9));
  const PreparationBounds passed(PreparationBounds::Clock::now() - std::chrono::seconds(1), "the time passed");
  for (const OcrDataType type : {OcrDataType::Heightmap, OcrDataType::Intensity})
    EXPECT_TL_THROW(Extract(msg.Get(), {0, 0, 4, 3}, type, false, &passed), zFAIL,
                    "the time passed while the region's heights were measured");
  const PreparationBounds ahead(PreparationBounds::Clock::now() + std::chrono::hours(1), "the time passed");
  EXPECT_EQ(Extract(msg.Get(), {0, 0, 4, 3}, OcrDataType::Heightmap, false, &ahead).image,
            Extract(msg.Get(), {0, 0, 4, 3}, OcrDataType::Heightmap, false).image);
}

} // namespace
