/*
 * Tests the location helpers. A DataMatrix region's bounds become a closed five-point outline at
 * the image's z offset. SurfaceHeightAt turns world coordinates into scaled heights, and gives 0
 * for null, out-of-range and NaN inputs. Grey pixels become z16s heights without wrapping to
 * negative values.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlVision/TlVision.h>
#include "CodeLocations.h"
#include "SearchFixtures.h"

namespace {

using namespace BarcodeTest;

TEST(SurfaceBarcode_CodeLocations, DatamatrixBoundsBecomeAClosedRectangle) {
  DmtxRegion region;
  std::memset(&region, 0, sizeof region);
  region.boundMin = {20, 30};
  region.boundMax = {60, 70};
  const Nd::Vision::MatTemplatedz8u image(100, 100, nullptr, {0, 0, 7}, {1, 1, 1});
  Tl::Object list = LocationList();
  const int32_t rows = 100;
  Nd::Tools::ExtractDatamatrixLocation(&rows, region, image, list.Get(), nullptr);
  const auto p = Outline(list);
  ASSERT_EQ(p.size(), 5u);
  // The outline runs from (boundMin.x, boundMax.y) around the box and back to that point to close
  // it. Every z is the image offset's 7.
  const float expected[5][2] = {{20, 70}, {60, 70}, {60, 30}, {20, 30}, {20, 70}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p[i].x, expected[i][0]) << i;
    EXPECT_EQ(p[i].y, expected[i][1]) << i;
    EXPECT_EQ(p[i].z, 7.0f);
  }
}

TEST(SurfaceBarcode_CodeLocations, SurfaceHeightAt) {
  Tl::Object s;
  ASSERT_EQ(TvSurfaceMsg_Construct(s.Out(), z16s_Type(), 4, 3, 0, nullptr), zOK);
  TvSurfaceMsg_SetOffset(s.Get(), {10, 20, 1});
  TvSurfaceMsg_SetScale(s.Get(), {0.5, 0.5, 0.01});
  zArray2 h = TvSurfaceMsg_PointsArray(s.Get(), 0);
  for (zSize r = 0; r < 3; ++r)
    for (zSize c = 0; c < 4; ++c) *static_cast<z16s*>(zArray2_Item(h, r, c)) = static_cast<z16s>(100 * r + c);
  *static_cast<z16s*>(zArray2_Item(h, 2, 3)) = -32768;
  struct Case {
    double x, y, height;
  };
  // Height is offset z plus raw value times scale z. At (11, 20.5) the column is (11 - 10) / 0.5 =
  // 2 and the row is 0.5 / 0.5 = 1, so the raw value is 102 and the height is 1 + 1.02 = 2.02. The
  // raw value -32768 marks the null point at row 2, column 3.
  const Case cases[] = {
      {10.0, 20.0, 1.0},      {11.0, 20.5, 2.02},    {9.75, 20.0, 1.0} /* half a pixel left: column 0 */,
      {9.5, 20.0, 0.0},       {11.5, 21.0, 0.0} /* null */, {12.0, 20.0, 0.0} /* past the last column */,
      {1e300, 20.0, 0.0},     {-1e300, -1e300, 0.0}, {NAN, 20.0, 0.0},
  };
  // Huge, negative and NaN coordinates must all fall outside the grid and give 0 instead of an
  // index.
  for (const Case& c : cases) EXPECT_NEAR(Nd::Tools::SurfaceHeightAt(s.Get(), c.x, c.y), c.height, 1e-12) << c.x;
  EXPECT_EQ(Nd::Tools::SurfaceHeightAt(nullptr, 10, 20), 0.0);
}

TEST(SurfaceBarcode_CodeLocations, GreyValuesBecomeRawHeights) {
  const uint8_t px[4] = {0, 1, 128, 255};
  const Nd::Vision::MatTemplatedz8u image(2, 2, px, {0, 0, 0}, {1, 1, 1});
  zArray2 out = nullptr;
  // Each z8u grey value is copied as a z16s height. The array comes back through out, and owned
  // holds it for the rest of the test.
  Nd::Tools::Convertz8uzArraytoz16s(&out, image.Pixels(), nullptr);
  Tl::Object owned(out);
  ASSERT_EQ(zArray2_ItemType(out), z16s_Type());
  const auto* h = static_cast<const z16s*>(zArray2_Data(out));
  EXPECT_EQ(h[2], 128);
  EXPECT_EQ(h[3], 255) << "not -1";
}

} // namespace
