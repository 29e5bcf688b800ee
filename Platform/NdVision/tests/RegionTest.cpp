/*
 * Tests the 3-D region helpers. AnchorRegion turns a region's position by the anchor's angles in
 * degrees, adds the anchor's translation and adds the anchor's angles to the region's own, and
 * AnchorRegionInv must undo this. Null positions pass through unchanged. Corner style shifts the
 * position by half the size. RefFrame gives a 3x4 matrix, and CreateXYTransform turns about a
 * chosen point.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <NdVision/Region.h>

namespace {

using namespace Nd::Vision;

// Size is fixed at 4 by 6 by 2; note the z angle comes before the x and y angles.
Region3d<double> Box(double x, double y, double z, double za = 0, double xa = 0, double ya = 0) {
  Region3d<double> r;
  r.x = x;
  r.y = y;
  r.z = z;
  r.width = 4;
  r.length = 6;
  r.height = 2;
  r.xAngle = xa;
  r.yAngle = ya;
  r.zAngle = za;
  return r;
}

void ExpectNear(const Region3d<double>& a, const Region3d<double>& b) {
  // At(i) covers all nine values: position, size and angles.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.At(i), b.At(i), 1e-9) << "value " << i;
}

TEST(NdVision_Region, AnchoringMovesAndTurnsAndItsInverseUndoesIt) {
  struct Case {
    Anchor anchor;
    Region3d<double> region;
    Region3d<double> expected; // after AnchorRegion
  };
  // In the last case a half turn takes (1, 0) to (-1, 0), and adding (5, 5) gives (4, 5); the
  // angle 170 + 180 = 350 is expected as -10.
  const Case cases[] = {
      {{{0, 0, 0}, {0, 0, 0}}, Box(1, 2, 3, 10), Box(1, 2, 3, 10)},
      {{{10, -5, 1}, {0, 0, 0}}, Box(1, 2, 3), Box(11, -3, 4)},
      // A quarter turn about z takes (1, 2) to (-2, 1) and adds to the region's own angle.
      {{{0, 0, 0}, {0, 0, 90}}, Box(1, 2, 3, 30), Box(-2, 1, 3, 120)},
      {{{5, 5, 0}, {0, 0, 180}}, Box(1, 0, 0, 170), Box(4, 5, 0, -10)},
  };
  for (const Case& c : cases) {
    const Region3d<double> moved = AnchorRegion(c.anchor, 0, c.region);
    ExpectNear(moved, c.expected);
    ExpectNear(AnchorRegionInv(c.anchor, 0, moved), c.region);
  }
  // Tilted anchors too: the inverse brings back position and angles.
  const Anchor tilted{{1, 2, 3}, {10, -20, 35}};
  const Region3d<double> r = Box(4, -1, 2, 15, 5, -7);
  ExpectNear(AnchorRegionInv(tilted, 0, AnchorRegion(tilted, 0, r)), r);
}

TEST(NdVision_Region, NullPositionsStayNull) {
  const Region3d<double> unplaced;
  const Region3d<double> moved = AnchorRegion({{1, 1, 1}, {0, 0, 0}}, 0, unplaced);
  EXPECT_EQ(moved.x, GetNull<double>());
  EXPECT_EQ(ConvertRegionToCornerStyle(unplaced).y, GetNull<double>());
  const Region3d<double> corner = ConvertRegionToCornerStyle(Box(10, 20, 1));
  // 10 - 4/2 = 8, 20 - 6/2 = 17 and 1 - 2/2 = 0.
  EXPECT_EQ(corner.x, 8);
  EXPECT_EQ(corner.y, 17);
  EXPECT_EQ(corner.z, 0);
  EXPECT_EQ(corner.width, 4);
}

TEST(NdVision_Region, FramesAsMatricesAndAboutAPoint) {
  RefFrame f = RefFrame::FromAngles({0, 0, 90}, 0, {1, 2, 3});
  double m[12];
  f.TozTransform(m);
  // Row-major rotation rows, each followed by its translation term.
  const double expected[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m[i], expected[i], 1e-15) << i;
  f.SetIdentity();
  f.TozTransform(m);
  // The identity has ones at 0, 5 and 10 and no translation.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], (i == 0 || i == 5 || i == 10) ? 1.0 : 0.0);

  // About (2, 2): the point itself only moves by the anchor's translation.
  const RefFrame xy = CreateXYTransform({{1, -1, 0}, {0, 0, 90}}, {2, 2, 0});
  const zPoint3d64f p = xy.Apply({2, 2, 0});
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  // The offset (1, 0) from the centre turns to (0, 1), giving (2, 3), and the translation moves it
  // to (3, 2).
  const zPoint3d64f q = xy.Apply({3, 2, 0});
  EXPECT_NEAR(q.x, 3, 1e-12);
  EXPECT_NEAR(q.y, 2, 1e-12);
}

} // namespace
