/*
 * Checks how the multiple-region switch and the region count decide which of the preallocated
 * regions are used. It also checks that a region outside the count yields an empty box and mask,
 * how GetMask turns rectangle and ellipse shapes into byte grids, and which constructor arguments
 * are refused. MaskText turns a mask into rows of '#' and '.' so shapes compare as strings.
 */
#include <NdZykHelper/FlexibleSurfaceRegion.h>

#include <gtest/gtest.h>
#include <string>
#include <Tl/Object.h>
#include <zApi/zArray.h>

namespace {

using Nd::ZykHelper::FlexibleSurfaceRegion;
using Nd::ZykHelper::RegionShape;

// Builds one text line per mask row, '#' for a nonzero byte and '.' for zero, each ending in '\n';
// a failed GetMask is recorded by EXPECT_EQ, but the text is still built from whatever the mask
// holds.
std::string MaskText(const FlexibleSurfaceRegion& region, int index, bool inside) {
  Tl::Object mask;
  EXPECT_EQ(region.GetMask(index, inside, mask.Out(), nullptr), 1);
  std::string text;
  for (zSize r = 0; r < zArray2_Rows(mask.Get()); ++r) {
    const auto* row = static_cast<const z8u*>(zArray2_Row(mask.Get(), r));
    for (zSize c = 0; c < zArray2_Cols(mask.Get()); ++c) text += row[c] ? '#' : '.';
    text += '\n';
  }
  return text;
}

TEST(NdZykHelper_FlexibleSurfaceRegion, SingleRegionModeUsesOnlyTheFirst) {
  // With the arguments 0 and 16 the vector holds sixteen regions, yet Count starts at 1, so only
  // the first applies until regionCount is raised.
  FlexibleSurfaceRegion region(0, 16);
  ASSERT_EQ(region.regions.size(), 16u);
  EXPECT_EQ(region.Count(), 1);
  region.regionCount = 3;
  // The test calls RefreshUsed after each change before reading the Used flags; with a count of 3,
  // regions 0 to 2 are used and region 3 is not.
  region.RefreshUsed();
  EXPECT_EQ(region.Count(), 3);
  EXPECT_TRUE(region.regions[2]->Used());
  EXPECT_FALSE(region.regions[3]->Used());

  // Turning multipleRegions off overrides the count of 3: Count drops to 1 and regionCount itself
  // is marked unused.
  region.multipleRegions = false;
  region.RefreshUsed();
  EXPECT_EQ(region.Count(), 1);
  EXPECT_FALSE(region.regionCount.Used());
  EXPECT_TRUE(region.regions[0]->Used());
  EXPECT_FALSE(region.regions[1]->Used());
}

TEST(NdZykHelper_FlexibleSurfaceRegion, BoxOfARegionThatDoesNotApplyIsEmpty) {
  FlexibleSurfaceRegion region(0, 16);
  // With a count of 0, region 0 lies outside the count, yet GetBoundingBox still returns 1; it
  // writes a zero width and height, and the mask has no rows.
  region.regionCount = 0;
  int32_t x = 9, y = 9, w = 9, h = 9;
  EXPECT_EQ(region.GetBoundingBox(0, &x, &y, &w, &h), 1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // A null x pointer is refused with zERROR_PARAMETER rather than skipped.
  EXPECT_EQ(region.GetBoundingBox(0, nullptr, &y, &w, &h), zERROR_PARAMETER);
  Tl::Object mask;
  EXPECT_EQ(region.GetMask(0, true, mask.Out(), nullptr), 1);
  EXPECT_EQ(zArray2_Rows(mask.Get()), 0u);
}

TEST(NdZykHelper_FlexibleSurfaceRegion, MasksFollowTheShape) {
  FlexibleSurfaceRegion region(0, 1);
  auto& box = *region.regions[0];
  // The box fields come back unchanged as x, y, w and h (length as h), and the negative x is kept.
  box.x = -2;
  box.y = 5;
  box.width = 5;
  box.length = 3;
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(region.GetBoundingBox(0, &x, &y, &w, &h), 1);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(MaskText(region, 0, true), "#####\n#####\n#####\n");
  box.shape = RegionShape::Ellipse;
  // For an ellipse on a 5 by 3 box the four corner cells fall outside, so the inside mask loses
  // them and the outside mask (inside=false) is exactly those corners.
  EXPECT_EQ(MaskText(region, 0, true), ".###.\n#####\n.###.\n");
  EXPECT_EQ(MaskText(region, 0, false), "#...#\n.....\n#...#\n");
}

TEST(NdZykHelper_FlexibleSurfaceRegion, RefusesImpossibleCounts) {
  // Both a second argument of 0 and a first argument larger than the second throw Tl::Exception.
  EXPECT_THROW(FlexibleSurfaceRegion(0, 0), Tl::Exception);
  EXPECT_THROW(FlexibleSurfaceRegion(3, 2), Tl::Exception);
}

} // namespace
