/*
 * Tests the surface region helpers on small synthetic surfaces whose pitch, offset and heights
 * make every expected number easy to work out by hand. GetFullSurfaceRegion turns a whole surface
 * into a region. FlexibleSurfaceRegion maps boxes given in surface coordinates to clipped point
 * rectangles and masks. The graphic helpers add polylines for a region and for measurement lines.
 * Each test builds its own surface or graphic, so the tests share no state.
 */
#include <vector>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <NdZykHelper/GraphicHelpers.h>
#include <NdZykHelper/SurfaceRegion.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace {

using namespace Nd::ZykHelper;

// A surface of `cols` x `rows` points, pitch 0.5, offset (10, 20, 1), heights row * 10 + col.
Tl::Object Surface(zSize cols, zSize rows) {
  Tl::Object s;
  EXPECT_EQ(TvSurfaceMsg_Construct(s.Out(), z16s_Type(), cols, rows, 0, nullptr), zOK);
  TvSurfaceMsg_SetOffset(s.Get(), {10, 20, 1});
  TvSurfaceMsg_SetScale(s.Get(), {0.5, 0.5, 0.1});
  zArray2 h = TvSurfaceMsg_PointsArray(s.Get(), 0);
  for (zSize r = 0; r < rows; ++r)
    for (zSize c = 0; c < cols; ++c) *static_cast<z16s*>(zArray2_Item(h, r, c)) = static_cast<z16s>(r * 10 + c);
  return s;
}

TEST(NdZykHelper_SurfaceRegion, FullSurfaceRegion) {
  Tl::Object s = Surface(8, 4);
  *static_cast<z16s*>(zArray2_Item(TvSurfaceMsg_PointsArray(s.Get(), 0), 3, 7)) = -32768; // a null point
  const auto r = GetFullSurfaceRegion(s.Get());
  // Eight columns at pitch 0.5 give width 4 and four rows give length 2; x and y are the offset
  // plus half of each, 10 + 2 and 20 + 1.
  EXPECT_EQ(r.width, 4.0);
  EXPECT_EQ(r.length, 2.0);
  EXPECT_EQ(r.x, 12.0);
  EXPECT_EQ(r.y, 21.0);
  // Heights 0 to 36 (37 is null): middle 18 -> 1 + 1.8.
  EXPECT_NEAR(r.z, 2.8, 1e-12);
  // The height is the span of 36 height steps times the z scale 0.1.
  EXPECT_NEAR(r.height, 3.6, 1e-12);
  EXPECT_EQ(GetFullSurfaceRegion(nullptr).x, Nd::Vision::GetNull<double>());
}

TEST(NdZykHelper_SurfaceRegion, FlexibleBoxesSelectSurfacePoints) {
  Tl::Object s = Surface(10, 10);
  FlexibleSurfaceRegion region(0, 16);
  EXPECT_EQ(region.MaxCount(), 16);
  region.SetSurface(s.Get());
  EXPECT_EQ(region.GetBoundingBox(0), (SurfaceBox{0, 0, 10, 10})) << "the whole surface by default";
  // With the whole-surface flag cleared and the flags refreshed, box 0 counts as used and box 1
  // does not.
  region.fullSurface.Set(false);
  region.RefreshUsedFlags();
  EXPECT_TRUE(region.Box(0).Used());
  EXPECT_FALSE(region.Box(1).Used());

  struct Case {
    double x, y, width, length, angle;
    SurfaceBox box;
  };
  // In the 45 degree case half the diagonal is about 1.41, so x spans about 10.59 to 13.41, which
  // is columns 2 to 6 at pitch 0.5 from offset 10; y gives rows 2 to 6 the same way.
  const Case cases[] = {
      {11.0, 21.0, 2.0, 1.0, 0, {0, 1, 5, 3}},   // columns 0..4 (x 10..12), rows 1..3 (y 20.5..21.5)
      {14.75, 24.75, 1.0, 1.0, 0, {9, 9, 1, 1}}, // clipped at the far corner
      {100.0, 21.0, 2.0, 2.0, 0, {}},            // beside the surface
      {1e300, -1e300, 1.0, 1.0, 0, {}},          // far beside: no integer overflow
      {12.0, 22.0, 2.0, 2.0, 45, {2, 2, 5, 5}},  // a diamond keeps its bounding points
  };
  for (const Case& c : cases) {
    auto& b = region.Box(0);
    b.x.Set(c.x);
    b.y.Set(c.y);
    b.width.Set(c.width);
    b.length.Set(c.length);
    b.zAngle.Set(c.angle);
    EXPECT_EQ(region.GetBoundingBox(0), c.box) << c.x << ", " << c.y;
  }
  EXPECT_EQ(region.GetBoundingBox(1), SurfaceBox{}) << "a box not in use";

  // The diamond's mask leaves out its corners; with heights only, null points drop out too.
  *static_cast<z16s*>(zArray2_Item(TvSurfaceMsg_PointsArray(s.Get(), 0), 4, 4)) = -32768;
  Tl::Object mask = region.GetMask(0, false);
  ASSERT_TRUE(mask);
  // The mask has one row for each row of the diamond's box {2, 2, 5, 5}.
  ASSERT_EQ(zArray2_Rows(mask.Get()), 5u);
  const auto at = [](const Tl::Object& m, zSize r, zSize c) { return *static_cast<z8u*>(zArray2_Item(m.Get(), r, c)); };
  EXPECT_EQ(at(mask, 0, 0), 0);
  EXPECT_EQ(at(mask, 0, 2), 1);
  EXPECT_EQ(at(mask, 2, 2), 1);
  // Surface point (4, 4) is (2, 2) in the mask because the box starts at column 2 and row 2, so
  // only the heights-only mask drops it.
  Tl::Object heightsOnly = region.GetMask(0, true);
  EXPECT_EQ(at(heightsOnly, 2, 2), 0);
  EXPECT_EQ(at(heightsOnly, 2, 1), 1);
  // Without a surface, GetMask answers an empty object.
  region.SetSurface(nullptr);
  EXPECT_FALSE(region.GetMask(0, true));
}

TEST(NdZykHelper_SurfaceRegion, RegionAndDimensionLinesInGraphics) {
  Tl::Object g;
  ASSERT_EQ(TpGraphic_Construct(g.Out(), nullptr), zOK);
  Nd::Vision::Region3d<double> r{10, 20, 1, 4, 2, 1, 0, 0, 90};
  GraphicAddSurfaceRegion(g.Get(), r, nullptr);
  GraphicAddSurfaceRegion(g.Get(), Nd::Vision::Region3d<double>{}, nullptr);
  ASSERT_EQ(TpGraphic_PolylineCount(g.Get()), 1u) << "a region without position adds nothing";
  TpGraphicPolyline line{};
  ASSERT_EQ(TpGraphic_PolylineAt(g.Get(), 0, &line), zOK);
  ASSERT_EQ(line.count, 5u);
  // Turned a quarter: the width lies along y.
  EXPECT_NEAR(line.points[0].x, 11, 1e-12);
  EXPECT_NEAR(line.points[0].y, 18, 1e-12);
  EXPECT_NEAR(line.points[2].x, 9, 1e-12);
  EXPECT_NEAR(line.points[2].y, 22, 1e-12);
  EXPECT_EQ(line.points[4].x, line.points[0].x);

  const zPoint3d64f p{3, 4, 5};
  for (int axis = 1; axis <= 3; ++axis) GraphicAddMeasurementLines(g.Get(), axis, p, 0.0, nullptr);
  ASSERT_EQ(TpGraphic_PolylineCount(g.Get()), 4u);
  for (int axis = 1; axis <= 3; ++axis) {
    // Index 0 holds the region's outline, so the line for each axis sits at the index of that
    // axis.
    ASSERT_EQ(TpGraphic_PolylineAt(g.Get(), static_cast<zSize>(axis), &line), zOK);
    // Each line starts at p with its own axis set to 0, and its second point has z 5 for every
    // axis.
    const double from[3] = {line.points[0].x, line.points[0].y, line.points[0].z};
    const double want[3] = {axis == 1 ? 0 : 3.0, axis == 2 ? 0 : 4.0, axis == 3 ? 0 : 5.0};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(from[i], want[i]) << "axis " << axis;
    EXPECT_EQ(line.points[1].z, 5);
  }
  // Only axes 1 to 3 are accepted.
  EXPECT_TL_THROW(GraphicAddMeasurementLines(g.Get(), 4, p, 0.0, nullptr), zERROR_PARAMETER, "axis 4");
}

} // namespace
