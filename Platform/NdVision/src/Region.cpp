// Region styles and the rigid transforms of anchoring.
#include <NdVision/Region.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Nd::Vision {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// A null centre passes through so an unplaced axis stays null; otherwise it moves back half the
// size, e.g. centre 10 and size 4 give 8.
double CornerOf(double centre, double size) {
  return centre == GetNull<double>() ? centre : centre - size / 2.0;
}

// Angles into (-180, 180].
double Wrap(double deg) {
  // std::fmod keeps the sign of deg, so both ends are folded: -190 gives 170, 540 gives 180, -180
  // becomes 180.
  double w = std::fmod(deg, 360.0);
  if (w <= -180.0) w += 360.0;
  if (w > 180.0) w -= 360.0;
  return w;
}

// The position moves only when all three coordinates are set, so a partly null region keeps them
// unchanged. The angles come from the region's own rotation followed by the frame's.
Region3d<double> Move(const RefFrame& frame, const Region3d<double>& region) {
  Region3d<double> out = region;
  const bool placed = region.x != GetNull<double>() && region.y != GetNull<double>() && region.z != GetNull<double>();
  if (placed) {
    const zPoint3d64f c = frame.Apply({region.x, region.y, region.z});
    out.x = c.x;
    out.y = c.y;
    out.z = c.z;
  }
  const RefFrame own = RefFrame::FromAngles({region.xAngle, region.yAngle, region.zAngle}, 0, {0, 0, 0});
  RefFrame rotation = frame;
  rotation.t[0] = rotation.t[1] = rotation.t[2] = 0;
  const zPoint3d64f a = own.Then(rotation).Angles();
  out.xAngle = a.x;
  out.yAngle = a.y;
  out.zAngle = a.z;
  return out;
}

} // namespace

// Width goes with x, length with y and height with z.
Region3d<double> ConvertRegionToCornerStyle(const Region3d<double>& region) {
  Region3d<double> out = region;
  out.x = CornerOf(region.x, region.width);
  out.y = CornerOf(region.y, region.length);
  out.z = CornerOf(region.z, region.height);
  return out;
}

void RefFrame::SetIdentity() {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = i == j ? 1.0 : 0.0;
    t[i] = 0;
  }
}

// Angles are in degrees and the order argument is ignored; a vector is turned about x first, then
// y, then z.
RefFrame RefFrame::FromAngles(const zPoint3d64f& a, int /*order*/, const zPoint3d64f& translation) {
  const double cx = std::cos(a.x * kDeg), sx = std::sin(a.x * kDeg);
  const double cy = std::cos(a.y * kDeg), sy = std::sin(a.y * kDeg);
  const double cz = std::cos(a.z * kDeg), sz = std::sin(a.z * kDeg);
  RefFrame f;
  // R = Rz Ry Rx
  f.r[0][0] = cz * cy;
  f.r[0][1] = cz * sy * sx - sz * cx;
  f.r[0][2] = cz * sy * cx + sz * sx;
  f.r[1][0] = sz * cy;
  f.r[1][1] = sz * sy * sx + cz * cx;
  f.r[1][2] = sz * sy * cx - cz * sx;
  f.r[2][0] = -sy;
  f.r[2][1] = cy * sx;
  f.r[2][2] = cy * cx;
  f.t[0] = translation.x;
  f.t[1] = translation.y;
  f.t[2] = translation.z;
  return f;
}

zPoint3d64f RefFrame::Rotate(const zPoint3d64f& v) const {
  return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
          r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}

zPoint3d64f RefFrame::Apply(const zPoint3d64f& p) const {
  const zPoint3d64f q = Rotate(p);
  return {q.x + t[0], q.y + t[1], q.z + t[2]};
}

// The transpose inverts r only while r is a rotation; the translation becomes -r^T t, so
// inv.Apply(Apply(p)) returns p.
RefFrame RefFrame::Inverse() const {
  RefFrame inv;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv.r[i][j] = r[j][i];
  const zPoint3d64f mt = inv.Rotate({t[0], t[1], t[2]});
  inv.t[0] = -mt.x;
  inv.t[1] = -mt.y;
  inv.t[2] = -mt.z;
  return inv;
}

// The result applies this frame first, then next: out.r = next.r r and out.t = next.r t + next.t.
RefFrame RefFrame::Then(const RefFrame& next) const {
  RefFrame out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out.r[i][j] = 0;
      for (int k = 0; k < 3; ++k) out.r[i][j] += next.r[i][k] * r[k][j];
    }
  }
  const zPoint3d64f moved = next.Apply({t[0], t[1], t[2]});
  out.t[0] = moved.x;
  out.t[1] = moved.y;
  out.t[2] = moved.z;
  return out;
}

zPoint3d64f RefFrame::Angles() const {
  // r[2][0] is -sin y for R = Rz Ry Rx; the clamp keeps rounding just past 1 from giving asin a
  // NaN.
  const double sy = std::clamp(-r[2][0], -1.0, 1.0);
  const double y = std::asin(sy);
  double x = 0, z = 0;
  // Near y = ±90 degrees x and z turn about the same axis and cannot be told apart, so x stays
  // zero.
  if (std::fabs(sy) < 1.0 - 1e-12) {
    x = std::atan2(r[2][1], r[2][2]);
    z = std::atan2(r[1][0], r[0][0]);
  } else {
    // Gimbal lock: put the whole turn about z.
    z = std::atan2(-r[0][1], r[1][1]);
  }
  return {Wrap(x / kDeg), Wrap(y / kDeg), Wrap(z / kDeg)};
}

void RefFrame::TozTransform(double out[12]) const {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i * 4 + j] = r[i][j];
    out[i * 4 + 3] = t[i];
  }
}

RefFrame CreateAnchorTransform(const Anchor& anchor, int order) {
  return RefFrame::FromAngles(anchor.angles, order, anchor.position);
}

// Only the anchor's z angle is used. With about (1, 0, 0) and 90 degrees, turned is (0, 1, 0), so
// t is (1, -1, 0) plus the position.
RefFrame CreateXYTransform(const Anchor& anchor, const zPoint3d64f& about) {
  // Translate `about` to the origin, turn about z, put it back, then move by the anchor.
  const RefFrame turn = RefFrame::FromAngles({0, 0, anchor.angles.z}, 0, {0, 0, 0});
  const zPoint3d64f turned = turn.Rotate(about);
  RefFrame f = turn;
  f.t[0] = about.x - turned.x + anchor.position.x;
  f.t[1] = about.y - turned.y + anchor.position.y;
  f.t[2] = about.z - turned.z + anchor.position.z;
  return f;
}

Region3d<double> AnchorRegion(const Anchor& anchor, int order, const Region3d<double>& region) {
  return Move(CreateAnchorTransform(anchor, order), region);
}

// Undoes AnchorRegion for the same anchor and order.
Region3d<double> AnchorRegionInv(const Anchor& anchor, int order, const Region3d<double>& region) {
  return Move(CreateAnchorTransform(anchor, order).Inverse(), region);
}

} // namespace Nd::Vision
