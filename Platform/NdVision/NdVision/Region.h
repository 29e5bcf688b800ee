// Regions and anchors: a box of nine values, the anchor that moves it, and the rigid transform
// (rotation and translation) between an anchor's frame and the surface.
#pragma once
#include <zApi/zDefs.h>

namespace Nd::Vision {

template <class T> constexpr T GetNull();
template <> constexpr double GetNull<double>() { return z64F_NULL; }

// x, y, z, width, length, height, x angle, y angle, z angle (degrees). Box regions keep x, y and z at
// the centre; the corner style keeps them at the lowest corner.
template <class T> struct Region3d {
  T x = GetNull<T>();
  T y = GetNull<T>();
  T z = GetNull<T>();
  T width = 0;
  T length = 0;
  T height = 0;
  T xAngle = 0;
  T yAngle = 0;
  T zAngle = 0;

  static constexpr T Region3d::*kMembers[9] = {&Region3d::x,      &Region3d::y,      &Region3d::z,
                                               &Region3d::width,  &Region3d::length, &Region3d::height,
                                               &Region3d::xAngle, &Region3d::yAngle, &Region3d::zAngle};
  // Value `index` (0 to 8) in the order above.
  T& At(int index) { return this->*kMembers[index]; }
  const T& At(int index) const { return this->*kMembers[index]; }
  friend bool operator==(const Region3d&, const Region3d&) = default;
};

// Centre style to corner style: each null coordinate stays null.
zAPI Region3d<double> ConvertRegionToCornerStyle(const Region3d<double>& region);

// What the anchor inputs measured: a translation and rotation angles (degrees). Values that no input
// delivered are 0.
struct Anchor {
  zPoint3d64f position{0, 0, 0};
  zPoint3d64f angles{0, 0, 0};
};

// A rotation followed by a translation: p' = R p + t.
class zAPI RefFrame {
public:
  RefFrame() { SetIdentity(); }
  void SetIdentity();
  // Rotation from angles in degrees; order 0 applies the x angle first, then y, then z (R = Rz Ry Rx).
  static RefFrame FromAngles(const zPoint3d64f& anglesDeg, int order, const zPoint3d64f& translation);

  zPoint3d64f Apply(const zPoint3d64f& p) const;
  zPoint3d64f Rotate(const zPoint3d64f& v) const;
  RefFrame Inverse() const;
  RefFrame Then(const RefFrame& next) const; // next after this
  // The angles (degrees, order 0) of the rotation.
  zPoint3d64f Angles() const;
  // The 3 x 4 matrix [R | t] in row order.
  void TozTransform(double out[12]) const;

  double r[3][3];
  double t[3];
};

zAPI RefFrame CreateAnchorTransform(const Anchor& anchor, int order);
// The anchor's z rotation about `about`, then its translation.
zAPI RefFrame CreateXYTransform(const Anchor& anchor, const zPoint3d64f& about);
// The region moved by the anchor (its centre and its angles); AnchorRegionInv undoes it.
zAPI Region3d<double> AnchorRegion(const Anchor& anchor, int order, const Region3d<double>& region);
zAPI Region3d<double> AnchorRegionInv(const Anchor& anchor, int order, const Region3d<double>& region);

} // namespace Nd::Vision
