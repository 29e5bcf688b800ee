// The geometry kernel: placements to transforms and back in every angle mode, gimbal lock included.
#include <cmath>
#include <numbers>
#include <gtest/gtest.h>
#include <ZykTopoGeomLib/ZykGeomCommon.h>

namespace {

// Reference rotations, written out independently of the kernel.
void Rx(double d, double r[3][3]) {
  // Row-major rotation about x by d degrees, converted to radians; Ry and Rz follow the same
  // pattern about their own axes.
  const double c = std::cos(d * std::numbers::pi / 180), s = std::sin(d * std::numbers::pi / 180);
  const double m[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  for (int i = 0; i < 3; ++i) for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}
void Ry(double d, double r[3][3]) {
  const double c = std::cos(d * std::numbers::pi / 180), s = std::sin(d * std::numbers::pi / 180);
  const double m[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
  for (int i = 0; i < 3; ++i) for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}
void Rz(double d, double r[3][3]) {
  const double c = std::cos(d * std::numbers::pi / 180), s = std::sin(d * std::numbers::pi / 180);
  const double m[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}

using Turn = void (*)(double, double[3][3]);

// Starts from the identity and multiplies on the right, so Then(P).Then(Q) yields P·Q, and Q acts
// on a vector first.
struct Product {
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Product& Then(Turn turn, double deg) {
    double t[3][3], out[3][3];
    turn(deg, t);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[i][j] = r[i][0] * t[0][j] + r[i][1] * t[1][j] + r[i][2] * t[2][j];
    for (int i = 0; i < 3; ++i) for (int j = 0; j < 3; ++j) r[i][j] = out[i][j];
    return *this;
  }
};

// The documented meaning of each mode, as a product of axis rotations.
Product Expected(int mode, double a, double b, double c) {
  // Modes 0 and 14 are both Z-Y-Z with A as the tilt about Y, and they differ only in which of B
  // and C stands on the left. Mode 5 puts C in the middle and the others put B there. Any other
  // mode yields the identity.
  switch (mode) {
  case 0: return Product().Then(Rz, b).Then(Ry, a).Then(Rz, c);
  case 14: return Product().Then(Rz, c).Then(Ry, a).Then(Rz, b);
  case 1: return Product().Then(Rz, c).Then(Ry, b).Then(Rx, a);
  case 2: return Product().Then(Rx, a).Then(Ry, b).Then(Rz, c);
  case 3: return Product().Then(Rz, a).Then(Ry, b).Then(Rz, c);
  case 4: return Product().Then(Rz, a).Then(Rx, b).Then(Rz, c);
  case 5: return Product().Then(Ry, b).Then(Rz, c).Then(Rx, a);
  }
  return Product();
}

BodyCoordRecord Record(double x, double y, double z, double a, double b, double c, int mode) {
  // The fields are, in order, X, Y, Z, A, B, C and mode, followed by a last field set to 0.
  return BodyCoordRecord{x, y, z, a, b, c, mode, 0};
}

void ExpectSameTransform(const ZykTransform3d& got, const ZykTransform3d& want, double tol = 1e-12) {
  // The twelve entries form a 3x4 row-major matrix, with the rotation in columns 0 to 2 and the
  // translation at 3, 7 and 11.
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(got.m[k], want.m[k], tol) << "element " << k;
}

const int kModes[] = {0, 14, 1, 2, 3, 4, 5};
// Which angle is the middle one (0 A, 1 B, 2 C) and which the last, per mode.
int MiddleOf(int mode) { return mode == 0 || mode == 14 ? 0 : mode == 5 ? 2 : 1; }
// Proper modes turn about the same axis first and last, so their middle angle runs from 0 to 180
// and locks at 0 and 180; the other modes lock at ±90.
bool Proper(int mode) { return mode == 0 || mode == 14 || mode == 3 || mode == 4; }

// Includes 180 and -179.5 to test the wrap at the edge of (-180, 180].
const double kOuter[] = {-179.5, -135, -90, -30, 0, 15, 90, 120, 180};
// Covers the exact locks at ±90, near-locks, and -1e-7 next to zero, where a sign or a lock test
// can tip.
const double kMiddleTaitBryan[] = {-90, -89.999, -60, -1e-7, 0, 45, 89.9, 90};
const double kMiddleProper[] = {0, 1e-7, 20, 90, 135, 179.999, 180};

double Angle(const BodyCoordRecord& r, int which) { return which == 0 ? r.A : which == 1 ? r.B : r.C; }

} // namespace

TEST(ZykTopo_GeomCommon, TransformFollowsEachModesAxisOrder) {
  const double angles[][3] = {{10, 20, 30}, {-45, 60, 170}, {90, -30, 5}, {0, 0, 0}};
  for (int mode : kModes) {
    for (const auto& g : angles) {
      // The record's mode of 99 is ignored, because only the mode argument picks the axis order.
      const ZykTransform3d t = ZykGeomCommon_Transform3dWithMode(Record(1.5, -2, 3.25, g[0], g[1], g[2], 99), mode);
      const Product want = Expected(mode, g[0], g[1], g[2]);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(t.m[i * 4 + j], want.r[i][j], 1e-12) << "mode " << mode;
      EXPECT_EQ(t.m[3], 1.5);
      EXPECT_EQ(t.m[7], -2);
      EXPECT_EQ(t.m[11], 3.25);
    }
  }
}

TEST(ZykTopo_GeomCommon, RoundTripOverEveryModeIncludingGimbalLock) {
  for (int mode : kModes) {
    const int middle = MiddleOf(mode);
    const auto& middles = Proper(mode) ? kMiddleProper : kMiddleTaitBryan;
    // The two tables differ in size, so the count is chosen by the same condition as the table.
    const size_t middleCount = Proper(mode) ? std::size(kMiddleProper) : std::size(kMiddleTaitBryan);
    for (size_t m = 0; m < middleCount; ++m) {
      for (double first : kOuter) {
        for (double last : kOuter) {
          double g[3];
          // The outer angles fill the other two slots in cyclic order. For mode 5 (middle 2), g[0]
          // is the first and g[1] the last; for mode 0 (middle 0), g[1] is the first and g[2] the
          // last.
          g[middle] = middles[m];
          g[(middle + 1) % 3] = first;
          g[(middle + 2) % 3] = last;
          const BodyCoordRecord in = Record(10, 20, -30, g[0], g[1], g[2], mode);
          const ZykTransform3d t = ZykGeomCommon_Transform3dWithMode(in, mode);
          // At a lock, many angle triples give the same rotation, so the round trip is checked by
          // rebuilding the transform rather than by comparing angles.
          const BodyCoordRecord out = ZykGeomCommon_SetCoordinateUseMode(t, mode);
          SCOPED_TRACE(testing::Message() << "mode " << mode << " angles " << g[0] << ", " << g[1] << ", " << g[2]);
          EXPECT_EQ(out.mode, mode);
          // The translation is copied through and must return exactly.
          EXPECT_EQ(out.X, 10);
          EXPECT_EQ(out.Y, 20);
          EXPECT_EQ(out.Z, -30);
          // The same rotation comes back ...
          ExpectSameTransform(ZykGeomCommon_Transform3dWithMode(out, mode), t, 1e-9);
          // ... in canonical ranges.
          for (int k = 0; k < 3; ++k) {
            const double v = Angle(out, k);
            if (k == middle) {
              EXPECT_GE(v, Proper(mode) ? 0.0 : -90.0);
              EXPECT_LE(v, Proper(mode) ? 180.0 : 90.0);
            } else {
              // -180 is excluded, so a turn of -180 has to come back as 180.
              EXPECT_GT(v, -180.0);
              EXPECT_LE(v, 180.0);
            }
          }
        }
      }
    }
  }
}

// Angles already in their canonical ranges and away from any lock must come back as given. The
// record's mode of 0 is overridden by k.mode.
TEST(ZykTopo_GeomCommon, CanonicalAnglesComeBackUnchanged) {
  struct Case {
    int mode;
    double a, b, c;
  } cases[] = {{0, 45, 180, 30}, {0, 135, 0, -90}, {14, 20, -170, 180}, {1, 10, -45, 170}, {2, -120, 60, 5},
               {3, 100, 30, -150}, {4, -10, 170, 20}, {5, 33, 44, -55}};
  for (const Case& k : cases) {
    const BodyCoordRecord out =
        ZykGeomCommon_SetCoordinateUseMode(ZykGeomCommon_Transform3dWithMode(Record(0, 0, 0, k.a, k.b, k.c, 0), k.mode), k.mode);
    EXPECT_NEAR(out.A, k.a, 1e-9) << "mode " << k.mode;
    EXPECT_NEAR(out.B, k.b, 1e-9) << "mode " << k.mode;
    EXPECT_NEAR(out.C, k.c, 1e-9) << "mode " << k.mode;
  }
}

TEST(ZykTopo_GeomCommon, GimbalLockPutsTheTurnIntoTheFirstAngle) {
  // Euler XYZ at B = 90: A and C turn about the same line; the kernel keeps A + C in A and C = 0.
  BodyCoordRecord out = ZykGeomCommon_SetCoordinateUseMode(
      ZykGeomCommon_Transform3dWithMode(Record(0, 0, 0, 30, 90, 40, 2), 2), 2);
  // 30 + 40 = 70, with B still at 90.
  EXPECT_NEAR(out.A, 70, 1e-9);
  EXPECT_NEAR(out.B, 90, 1e-9);
  // C is exactly 0, not merely close to it.
  EXPECT_EQ(out.C, 0);
  // At B = -90 the two subtract.
  out = ZykGeomCommon_SetCoordinateUseMode(ZykGeomCommon_Transform3dWithMode(Record(0, 0, 0, 30, -90, 40, 2), 2), 2);
  // 30 - 40 = -10.
  EXPECT_NEAR(out.A, -10, 1e-9);
  EXPECT_EQ(out.C, 0);
  // Standard ABC with no tilt: direction and rotation add up in B.
  out = ZykGeomCommon_SetCoordinateUseMode(ZykGeomCommon_Transform3dWithMode(Record(0, 0, 0, 0, 100, 50, 0), 0), 0);
  EXPECT_NEAR(out.A, 0, 1e-9);
  // With A = 0 the two Z turns share one axis, so B + C = 100 + 50 = 150 and C becomes 0.
  EXPECT_NEAR(out.B, 150, 1e-9);
  EXPECT_EQ(out.C, 0);
}

TEST(ZykTopo_GeomCommon, ProductAppliesTheRightFactorFirst) {
  const ZykTransform3d a = ZykGeomCommon_Transform3dWithMode(Record(1, 2, 3, 0, 0, 90, 2), 2);  // Rz(90), t=(1,2,3)
  const ZykTransform3d b = ZykGeomCommon_Transform3dWithMode(Record(10, 0, 0, 0, 0, 0, 2), 2); // t=(10,0,0)
  const ZykTransform3d ab = ZykGeomCommon_Matrix_AxB(a, b);
  // The point (0,0,0) moved by b to (10,0,0), then turned by a to (0,10,0) and shifted by (1,2,3).
  EXPECT_NEAR(ab.m[3], 1, 1e-12);
  EXPECT_NEAR(ab.m[7], 12, 1e-12);
  EXPECT_NEAR(ab.m[11], 3, 1e-12);
  const BodyCoordRecord r = ZykGeomCommon_SetCoordinateUseMode(ab, 2);
  // b carries no rotation, so the product's rotation is a's Rz(90), which mode 2 reads back as C =
  // 90.
  EXPECT_NEAR(r.C, 90, 1e-12);
}

TEST(ZykTopo_GeomCommon, ZeroCoordinateAndUnknownModes) {
  // The zero coordinate keeps the mode it is given and sets the angles and the position to zero.
  const BodyCoordRecord zero = ZykGeomCommon_ZeroTransformCoordinate(14);
  EXPECT_EQ(zero.mode, 14);
  EXPECT_EQ(zero.A, 0);
  EXPECT_EQ(zero.B, 0);
  EXPECT_EQ(zero.X, 0);
  // An unknown mode keeps the origin and turns nothing, either way.
  const ZykTransform3d t = ZykGeomCommon_Transform3dWithMode(Record(4, 5, 6, 30, 40, 50, 0), 7);
  const double identity[12] = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(t.m[k], identity[k]);
  const BodyCoordRecord back = ZykGeomCommon_SetCoordinateUseMode(
      ZykGeomCommon_Transform3dWithMode(Record(4, 5, 6, 30, 40, 50, 0), 0), 7);
  // Decoding in mode 7 keeps the mode and the position but leaves the angles at 0.
  EXPECT_EQ(back.mode, 7);
  EXPECT_EQ(back.A, 0);
  EXPECT_EQ(back.X, 4);
}
