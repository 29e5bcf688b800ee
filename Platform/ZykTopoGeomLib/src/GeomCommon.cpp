// The geometry kernel: each angle mode is a sequence of three axis rotations, applied as
// R = R(first) * R(second) * R(third), each turning about its own axis by one of the record's angles.
#include <ZykTopoGeomLib/ZykGeomCommon.h>
#include <cmath>
#include <numbers>
#include "Api.h"

using namespace ZykTopo;

namespace {

using Mat3 = double[3][3];

struct ModeSpec {
  int mode;
  int axis[3];  // 0 X, 1 Y, 2 Z
  int angle[3]; // which record angle turns about each axis: 0 A, 1 B, 2 C
};

// Modes whose first and third axes agree (proper Euler) take their middle angle in [0, 180]; the others
// (Tait-Bryan) in [-90, 90].
constexpr ModeSpec kModes[] = {
    {0, {2, 1, 2}, {1, 0, 2}},  // standard ABC: direction B, tilt A, rotation C
    {14, {2, 1, 2}, {2, 0, 1}}, // reverse CAB
    {1, {2, 1, 0}, {2, 1, 0}},  // Euler ZYX
    {2, {0, 1, 2}, {0, 1, 2}},  // Euler XYZ
    {3, {2, 1, 2}, {0, 1, 2}},  // Euler ZYZ
    {4, {2, 0, 2}, {0, 1, 2}},  // Euler ZXZ
    {5, {1, 2, 0}, {1, 2, 0}},  // affine YZX
};

// Below this, the middle rotation is taken as locking the outer two together.
constexpr double kLock = 1e-10;

const ModeSpec* FindMode(int mode) {
  for (const ModeSpec& m : kModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

double Rad(double deg) { return deg * std::numbers::pi / 180.0; }

// Degrees in (-180, 180], without a negative zero.
double Deg(double rad) {
  double d = rad * 180.0 / std::numbers::pi;
  if (d <= -180.0) d += 360.0;
  return d == 0.0 ? 0.0 : d;
}

void AxisRotation(int axis, double rad, Mat3& r) {
  const double c = std::cos(rad), s = std::sin(rad);
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = i == j ? 1.0 : 0.0;
  r[u][u] = c;
  r[u][v] = -s;
  r[v][u] = s;
  r[v][v] = c;
}

void Multiply(const Mat3& a, const Mat3& b, Mat3& out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

ZykTransform3d Compose(const BodyCoordRecord& c, const ModeSpec* spec) {
  Mat3 r = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (spec != nullptr) {
    const double angles[3] = {c.A, c.B, c.C};
    for (int step = 0; step < 3; ++step) {
      Mat3 turn, next;
      AxisRotation(spec->axis[step], Rad(angles[spec->angle[step]]), turn);
      Multiply(r, turn, next);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = next[i][j];
    }
  }
  const double t[3] = {c.X, c.Y, c.Z};
  ZykTransform3d out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i * 4 + j] = r[i][j];
    out.m[i * 4 + 3] = t[i];
  }
  return out;
}

// The three angles (radians, in rotation order) of `r` for the axis sequence of `spec`.
void Decompose(const Mat3& r, const ModeSpec& spec, double t[3]) {
  const int i = spec.axis[0], j = spec.axis[1];
  const double s = j == (i + 1) % 3 ? 1.0 : -1.0;
  if (spec.axis[2] == i) {
    const int k = 3 - i - j;
    const double sinMiddle = std::hypot(r[i][j], r[i][k]);
    t[1] = std::atan2(sinMiddle, r[i][i]);
    if (sinMiddle > kLock) {
      t[0] = std::atan2(r[j][i], -s * r[k][i]);
      t[2] = std::atan2(r[i][j], s * r[i][k]);
    } else {
      t[0] = std::atan2(s * r[k][j], r[j][j]);
      t[2] = 0.0;
    }
  } else {
    const int k = spec.axis[2];
    const double cosMiddle = std::hypot(r[i][i], r[i][j]);
    t[1] = std::atan2(s * r[i][k], cosMiddle);
    if (cosMiddle > kLock) {
      t[0] = std::atan2(-s * r[j][k], r[k][k]);
      t[2] = std::atan2(-s * r[i][j], r[i][i]);
    } else {
      t[0] = std::atan2(s * r[k][j], r[j][j]);
      t[2] = 0.0;
    }
  }
}

} // namespace

extern "C" {

ZykTransform3d ZykGeomCommon_Transform3dWithMode(BodyCoordRecord coord, int mode) {
  return GuardValue<ZykTransform3d>("ZykGeomCommon_Transform3dWithMode", {},
                                    Args(coord.X, coord.Y, coord.Z, coord.A, coord.B, coord.C, mode),
                                    [&] { return Compose(coord, FindMode(mode)); });
}

BodyCoordRecord ZykGeomCommon_ZeroTransformCoordinate(int mode) {
  return GuardValue<BodyCoordRecord>("ZykGeomCommon_ZeroTransformCoordinate", {}, Args(mode),
                                     [&] { return BodyCoordRecord{0, 0, 0, 0, 0, 0, mode, 0}; });
}

ZykTransform3d ZykGeomCommon_Matrix_AxB(ZykTransform3d a, ZykTransform3d b) {
  return GuardValue<ZykTransform3d>("ZykGeomCommon_Matrix_AxB", {}, {}, [&] {
    ZykTransform3d out{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        double v = a.m[i * 4 + 0] * b.m[0 * 4 + j] + a.m[i * 4 + 1] * b.m[1 * 4 + j] + a.m[i * 4 + 2] * b.m[2 * 4 + j];
        if (j == 3) v += a.m[i * 4 + 3];
        out.m[i * 4 + j] = v;
      }
    }
    return out;
  });
}

BodyCoordRecord ZykGeomCommon_SetCoordinateUseMode(ZykTransform3d t, int mode) {
  return GuardValue<BodyCoordRecord>("ZykGeomCommon_SetCoordinateUseMode", {}, Args(mode), [&] {
    BodyCoordRecord out{t.m[3], t.m[7], t.m[11], 0, 0, 0, mode, 0};
    const ModeSpec* spec = FindMode(mode);
    if (spec == nullptr) return out;
    Mat3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = t.m[i * 4 + j];
    double angles[3];
    Decompose(r, *spec, angles);
    double* fields[3] = {&out.A, &out.B, &out.C};
    for (int step = 0; step < 3; ++step) *fields[spec->angle[step]] = Deg(angles[step]);
    return out;
  });
}

} // extern "C"
