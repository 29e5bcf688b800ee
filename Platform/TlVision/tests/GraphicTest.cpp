/*
 * Exercises the graphic C functions through handles held by Tl::Object. Shapes added with
 * AddPoints and AddPolyline are read back field by field, and out-of-range indexes are refused.
 * The tests also check that added points are copied from the caller's array and that malformed
 * shapes and null handles are refused with their statuses. Adding a label moves the caller's
 * reference into the graphic, and refused labels stay with the caller.
 */
#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>

namespace {

TEST(TlVision_Graphic, ShapesReadBack) {
  Tl::Object g;
  ASSERT_EQ(TpGraphic_Construct(g.Out(), nullptr), zOK);
  const zPoint3d64f pts[] = {{1, 2, 3}, {4, 5, 6}};
  // Two points with size 10, colour 0xFFFF0000 and shape 2 are read back below exactly as given.
  ASSERT_EQ(TpGraphic_AddPoints(g.Get(), pts, 2, 10.0, 0xFFFF0000u, 2), zOK);
  ASSERT_EQ(TpGraphic_AddPolyline(g.Get(), pts, 2, 1.5, 0xFFFFFFFFu), zOK);
  ASSERT_EQ(TpGraphic_PointSetCount(g.Get()), 1u);
  TpGraphicPointSet set{};
  ASSERT_EQ(TpGraphic_PointSetAt(g.Get(), 0, &set), zOK);
  EXPECT_EQ(set.count, 2u);
  EXPECT_EQ(set.points[1].y, 5);
  EXPECT_EQ(set.size, 10.0);
  EXPECT_EQ(set.colour, 0xFFFF0000u);
  EXPECT_EQ(set.shape, 2);
  // Only one point set exists, so index 1 is one past the end.
  EXPECT_EQ(TpGraphic_PointSetAt(g.Get(), 1, &set), zERROR_RANGE);
  TpGraphicPolyline line{};
  ASSERT_EQ(TpGraphic_PolylineAt(g.Get(), 0, &line), zOK);
  EXPECT_EQ(line.count, 2u);
  EXPECT_EQ(line.width, 1.5);
}

TEST(TlVision_Graphic, PointsAreCopied) {
  Tl::Object g;
  ASSERT_EQ(TpGraphic_Construct(g.Out(), nullptr), zOK);
  zPoint3d64f pts[] = {{1, 1, 1}};
  ASSERT_EQ(TpGraphic_AddPoints(g.Get(), pts, 1, 1.0, 0, 0), zOK);
  // Changing the caller's array after the add must not reach the stored copy, which keeps x at 1.
  pts[0].x = 99;
  TpGraphicPointSet set{};
  ASSERT_EQ(TpGraphic_PointSetAt(g.Get(), 0, &set), zOK);
  EXPECT_EQ(set.points[0].x, 1);
}

TEST(TlVision_Graphic, RefusedShapes) {
  Tl::Object g;
  ASSERT_EQ(TpGraphic_Construct(g.Out(), nullptr), zOK);
  const zPoint3d64f one[] = {{0, 0, 0}};
  EXPECT_EQ(TpGraphic_AddPolyline(g.Get(), one, 1, 1.0, 0), zERROR_PARAMETER);
  EXPECT_EQ(TpGraphic_AddPoints(g.Get(), nullptr, 3, 1.0, 0, 0), zERROR_PARAMETER);
  EXPECT_EQ(TpGraphic_AddPoints(nullptr, one, 1, 1.0, 0, 0), zFAIL);
  EXPECT_EQ(TpGraphic_PointSetCount(nullptr), 0u);
  // A new graphic holds no labels, so index 0 answers null rather than a status.
  EXPECT_EQ(TpGraphic_LabelAt(g.Get(), 0), nullptr);
}

TEST(TlVision_Graphic, LabelOwnershipMovesToGraphic) {
  Tl::Object g;
  ASSERT_EQ(TpGraphic_Construct(g.Out(), nullptr), zOK);
  TpGraphicLabel label = nullptr;
  ASSERT_EQ(TpGraphicLabel_Construct(&label, nullptr), zOK);
  ASSERT_EQ(TpGraphicLabel_SetText(label, "[NULL]"), zOK);
  ASSERT_EQ(TpGraphicLabel_SetPosition(label, {1, 2, 3}), zOK);
  ASSERT_EQ(TpGraphic_AddLabel(g.Get(), label), zOK);
  // A count of 1 shows the graphic adopted the caller's reference instead of adding its own.
  EXPECT_EQ(zObject_RefCount(label), 1) << "the caller's reference moved, none was added";
  EXPECT_EQ(TpGraphic_AddLabel(g.Get(), label), zERROR_PARAMETER) << "no second reference to hand over";
  ASSERT_EQ(TpGraphic_LabelCount(g.Get()), 1u);
  EXPECT_STREQ(TpGraphicLabel_Text(TpGraphic_LabelAt(g.Get(), 0)), "[NULL]");
  EXPECT_EQ(TpGraphicLabel_Position(TpGraphic_LabelAt(g.Get(), 0)).z, 3);
  // A refused label stays with the caller, who destroys it.
  Tl::Object notLabel;
  ASSERT_EQ(TpGraphic_Construct(notLabel.Out(), nullptr), zOK);
  // A graphic is not a label, so the call answers zERROR_TYPE and notLabel stays owned by its
  // Tl::Object.
  EXPECT_EQ(TpGraphic_AddLabel(g.Get(), notLabel.Get()), zERROR_TYPE);
  EXPECT_EQ(TpGraphic_AddLabel(g.Get(), nullptr), zERROR_PARAMETER);
  // SetText checks the handle before the text, so this null text is what gets refused.
  EXPECT_EQ(TpGraphicLabel_SetText(label, nullptr), zERROR_PARAMETER);
  EXPECT_STREQ(TpGraphicLabel_Text(nullptr), "");
}

} // namespace
