// Points of the unit circle: exact on the axes whatever the maths library, close to cos and sin elsewhere,
// and the tessellated round bodies built from them.
#include <cmath>
#include <numbers>
#include <gtest/gtest.h>
#include "Tessellate.h"
#include "UnitCircle.h"

namespace Scan = ZykTopo::Scan;

namespace {

struct Exact {
  long long k, n;
  double degrees;
  double cos, sin;
};

// Both ways of naming each axis point, past a full turn and backwards too.
const Exact kAxes[] = {
    {0, 4, 0.0, 1, 0},       {1, 4, 90.0, 0, 1},        {2, 4, 180.0, -1, 0},   {3, 4, 270.0, 0, -1},
    {4, 4, 360.0, 1, 0},     {5, 4, 450.0, 0, 1},       {-1, 4, -90.0, 0, -1},  {-3, 4, -270.0, 0, 1},
    {32, 128, 90.0, 0, 1},   {96, 128, -90.0, 0, -1},   {64, 128, 180.0, -1, 0}, {80, 160, 180.0, -1, 0},
    {3, 12, 90.0, 0, 1},     {-9, 12, 90.0, 0, 1},      {7, 4, 630.0, 0, -1},   {-8, 4, -720.0, 1, 0},
};

TEST(ZykTopo_UnitCircle, AxisPointsAreExactWithNoNegativeZero) {
  for (const Exact& e : kAxes) {
    for (const Scan::CosSin p : {Scan::TurnPoint(e.k, e.n), Scan::DegreePoint(e.degrees)}) {
      SCOPED_TRACE(std::to_string(e.k) + "/" + std::to_string(e.n) + ", " + std::to_string(e.degrees) + "°");
      EXPECT_EQ(p.cos, e.cos);
      EXPECT_EQ(p.sin, e.sin);
      EXPECT_FALSE(std::signbit(p.cos) && p.cos == 0) << "cos is -0";
      EXPECT_FALSE(std::signbit(p.sin) && p.sin == 0) << "sin is -0";
    }
  }
}

TEST(ZykTopo_UnitCircle, OtherPointsAreCosAndSin) {
  for (long long n : {3LL, 6LL, 7LL, 128LL, 160LL, 1000LL}) {
    for (long long k = -n; k <= 2 * n; ++k) {
      // The reference within one turn, where its own angle is off by no more than a unit in the last place.
      const long long within = (k % n + n) % n;
      const double a = 2 * std::numbers::pi * static_cast<double>(within) / static_cast<double>(n);
      const Scan::CosSin p = Scan::TurnPoint(k, n);
      EXPECT_NEAR(p.cos, std::cos(a), 2e-15) << k << "/" << n;
      EXPECT_NEAR(p.sin, std::sin(a), 2e-15) << k << "/" << n;
    }
  }
  EXPECT_EQ(Scan::DegreePoint(45).cos, Scan::DegreePoint(45).sin);
  EXPECT_EQ(Scan::TurnPoint(3, 8).cos, -Scan::TurnPoint(3, 8).sin);
  for (double d : {0.5, 12.25, 44.999, 45.0, 45.001, 89.75, 135.0, 200.5, 359.9, -17.0, -300.25, 1234.5, 1e-300}) {
    const double a = std::fmod(d, 360.0) * std::numbers::pi / 180;
    const Scan::CosSin p = Scan::DegreePoint(d);
    EXPECT_NEAR(p.cos, std::cos(a), 2e-15) << d;
    EXPECT_NEAR(p.sin, std::sin(a), 2e-15) << d;
  }
}

TEST(ZykTopo_UnitCircle, UndefinedAnglesGiveNoPoint) {
  for (double d : {INFINITY, -INFINITY, NAN}) {
    const Scan::CosSin p = Scan::DegreePoint(d);
    EXPECT_TRUE(std::isnan(p.cos) && std::isnan(p.sin)) << d;
  }
  EXPECT_TRUE(std::isnan(Scan::TurnPoint(1, 0).cos));
}

// A cylinder's and a sphere's vertices on the X and Y axes lie on them exactly: the meshes written from
// them are the same bytes on every system.
TEST(ZykTopo_UnitCircle, RoundBodiesHaveExactAxisVertices) {
  const Scan::TriangleMesh cylinder = Scan::Frustum(Scan::kRoundSegments, 6.0, 6.0, 30.0);
  const Scan::TriangleMesh sphere = Scan::Sphere(6.0);
  const Scan::TriangleMesh pyramid = Scan::Frustum(4, 2.0, 1.0, 3.0, true);
  int onAxis = 0;
  for (const Scan::TriangleMesh* mesh : {&cylinder, &sphere}) {
    for (const Scan::Vec3& v : mesh->vertices) {
      if (std::fabs(v.x) < 1e-9 || std::fabs(v.y) < 1e-9) {
        EXPECT_TRUE(v.x == 0 || v.y == 0) << v.x << ", " << v.y << ", " << v.z;
        ++onAxis;
      }
    }
  }
  // The cylinder's 4 x 2 axis corners and 2 centres, the sphere's 4 on each of its rings and 2 poles.
  EXPECT_EQ(onAxis, 8 + 2 + 4 * (Scan::kSphereRings - 1) + 2);
  // The sphere's equator is exactly its radius out.
  bool equator = false;
  for (const Scan::Vec3& v : sphere.vertices) equator = equator || (v.x == 6.0 && v.y == 0 && v.z == 6.0);
  EXPECT_TRUE(equator);
  // The pyramid's corners lie on the diagonals, each coordinate of the same size.
  for (const Scan::Vec3& v : pyramid.vertices) {
    if (v.z == 0 && (v.x != 0 || v.y != 0)) {
      EXPECT_EQ(std::fabs(v.x), std::fabs(v.y));
    }
  }
}

} // namespace
