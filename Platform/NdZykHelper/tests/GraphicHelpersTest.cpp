/*
 * Checks the helpers that fill a TpGraphic. GraphicAddPoints accepts both an array list of 32-bit
 * float points and a 1-D array of 64-bit points, and each call adds one point set with its colour.
 * GraphicAddLines and GraphicAddLabel add a polyline and a label. Wrong item types, an object that
 * is not a list and a null graphic throw without adding a point set.
 */
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <NdZykHelper/GraphicHelpers.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace {

using namespace Nd::ZykHelper;

TEST(NdZykHelper_Graphics, PointsFromListsOfBothPointTypes) {
  Tl::Object g, list32, array64;
  ASSERT_EQ(TpGraphic_Construct(g.Out(), nullptr), zOK);
  ASSERT_EQ(zArrayList_Construct(list32.Out(), zPoint3d32f_Type(), 2, nullptr), zOK);
  const zPoint3d32f a{1.5f, 2, 3}, b{4, 5, 6};
  zArrayList_Add(list32.Get(), &a);
  zArrayList_Add(list32.Get(), &b);
  ASSERT_EQ(zArray1_Construct(array64.Out(), zPoint3d64f_Type(), 1, nullptr), zOK);
  // Only z of the single 64-bit point is set; it is read back as 9 from the second point set.
  static_cast<zPoint3d64f*>(zArray1_Data(array64.Get()))->z = 9;

  // Each call makes its own point set, so two calls give a count of 2; the first set keeps both
  // points and its colour, and the 32-bit 1.5 reads back exactly as 1.5.
  GraphicAddPoints(g.Get(), list32.Get(), 10.0, 0xFFFF0000u, nullptr, 2);
  GraphicAddPoints(g.Get(), array64.Get(), 10.0, 0xFFFFFFFFu, nullptr, 2);
  ASSERT_EQ(TpGraphic_PointSetCount(g.Get()), 2u);
  TpGraphicPointSet set{};
  ASSERT_EQ(TpGraphic_PointSetAt(g.Get(), 0, &set), zOK);
  ASSERT_EQ(set.count, 2u);
  EXPECT_EQ(set.points[0].x, 1.5);
  EXPECT_EQ(set.colour, 0xFFFF0000u);
  ASSERT_EQ(TpGraphic_PointSetAt(g.Get(), 1, &set), zOK);
  EXPECT_EQ(set.points[0].z, 9);

  GraphicAddLines(g.Get(), list32.Get(), 3.0, 0xFFFF0000u, nullptr);
  EXPECT_EQ(TpGraphic_PolylineCount(g.Get()), 1u);
  GraphicAddLabel(g.Get(), "text", {1, 2, 3}, nullptr);
  ASSERT_EQ(TpGraphic_LabelCount(g.Get()), 1u);
  EXPECT_STREQ(TpGraphicLabel_Text(TpGraphic_LabelAt(g.Get(), 0)), "text");
}

TEST(NdZykHelper_Graphics, Refusals) {
  Tl::Object g, ints;
  ASSERT_EQ(TpGraphic_Construct(g.Out(), nullptr), zOK);
  ASSERT_EQ(zArrayList_Construct(ints.Out(), z32s_Type(), 1, nullptr), zOK);
  // A list of 32-bit integers is refused by item type, the graphic passed as the list is refused
  // as not a list, and a null graphic fails with zFAIL.
  EXPECT_TL_THROW(GraphicAddPoints(g.Get(), ints.Get(), 1, 0, nullptr, 2), zERROR_TYPE, "item type");
  EXPECT_TL_THROW(GraphicAddPoints(g.Get(), g.Get(), 1, 0, nullptr, 2), zERROR_TYPE, "not a list");
  EXPECT_TL_THROW(GraphicAddPoint(nullptr, {0, 0, 0}, 1, 0, nullptr, 2), zFAIL, "");
  // None of the refused calls left a point set behind.
  EXPECT_EQ(TpGraphic_PointSetCount(g.Get()), 0u);
}

} // namespace
