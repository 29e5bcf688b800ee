// Anchored box regions.
#include <NdZykHelper/AnchoredRegion.h>

#include <cmath>

namespace Nd::ZykHelper {

namespace {
Tl::Params::BoxParts Parts(bool x, bool y, bool z, bool xa, bool ya, bool za, bool ux, bool uy, bool uz, bool uxa,
                           bool uya, bool uza) {
  return {x, y, z, xa, ya, za, ux, uy, uz, uxa, uya, uza};
}
constexpr double kDefaults[Tl::Params::TransformedBoxRegion::kValueCount] = {0, 0, 0, 5.0, 5.0, 5.0, 0, 0, 0};
constexpr int kRotationOrder = 0;
} // namespace

AnchoredRegionInterface::~AnchoredRegionInterface() = default;

AnchoredBoxRegion::AnchoredBoxRegion(bool hasX, bool hasY, bool hasZ, bool hasXAngle, bool hasYAngle,
                                     bool hasZAngle, bool xUnits, bool yUnits, bool zUnits, bool xAngleUnits,
                                     bool yAngleUnits, bool zAngleUnits)
    : Tl::Params::TransformedBoxRegion(Parts(hasX, hasY, hasZ, hasXAngle, hasYAngle, hasZAngle, xUnits, yUnits, zUnits,
                                             xAngleUnits, yAngleUnits, zAngleUnits)) {
  for (int i = 0; i < kValueCount; ++i) ValueAt(i).Set(kDefaults[i]);
  CacheValues();
  anchorFrame.SetIdentity();
  anchorIndex_ = 3;
}

AnchoredBoxRegion::~AnchoredBoxRegion() = default;

Nd::Vision::Region3d<double> AnchoredBoxRegion::ParamValues() const {
  Nd::Vision::Region3d<double> r;
  for (int i = 0; i < kValueCount; ++i) r.At(i) = ValueAt(i).Get();
  return r;
}

void AnchoredBoxRegion::CacheValues() {
  relativeRegion = ParamValues();
  absoluteRegion = relativeRegion;
}

void AnchoredBoxRegion::ReadRegion() { relativeRegion = ParamValues(); }

void AnchoredBoxRegion::WriteRegion() {
  for (int i = 0; i < kValueCount; ++i)
    if (ValueAt(i).Used()) ValueAt(i).Set(relativeRegion.At(i));
}

void AnchoredBoxRegion::UpdateAnchorTransform(const Nd::Vision::Anchor& anchor) {
  anchorFrame = Nd::Vision::CreateAnchorTransform(anchor, kRotationOrder);
}

void AnchoredBoxRegion::AnchorRegion(const Nd::Vision::Anchor& anchor) {
  absoluteRegion = Nd::Vision::AnchorRegion(anchor, kRotationOrder, relativeRegion);
}

void AnchoredBoxRegion::AnchorRegionInv(const Nd::Vision::Anchor& anchor) {
  relativeRegion = Nd::Vision::AnchorRegionInv(anchor, kRotationOrder, absoluteRegion);
}

void AnchoredBoxRegion::ResetTransform() {
  transformMatrix.Set(IdentityMatrix());
  anchorFrame.SetIdentity();
}

void AnchoredBoxRegion::ClearTransform() { transformMatrix.Set({}); }

void AnchoredBoxRegion::ApplyTransform() {
  double m[12];
  anchorFrame.TozTransform(m);
  std::vector<double> values(m, m + 12);
  values.insert(values.end(), {0, 0, 0, 1});
  transformMatrix.Set(values);
}

bool AnchoredBoxRegion::IsIdentityTransform() const {
  const std::vector<double>& m = transformMatrix.Get();
  if (m.empty()) return true;
  if (m.size() < 12) return false;
  constexpr double kEps = 2.220446049250313e-16;
  for (size_t i = 0; i < 12; ++i) {
    const double identity = (i == 0 || i == 5 || i == 10) ? 1.0 : 0.0;
    if (!(std::fabs(m[i] - identity) < kEps)) return false;
  }
  return true;
}

bool AnchoredBoxRegion::IsUsed() const { return Used(); }
void AnchoredBoxRegion::SetUsed(bool used) { Tl::Params::TransformedBoxRegion::SetUsed(used); }
int32_t AnchoredBoxRegion::AnchorIndex() const { return anchorIndex_; }
Nd::Vision::Region3d<double> AnchoredBoxRegion::GetRegion() const { return absoluteRegion; }
void AnchoredBoxRegion::SetAbsoluteRegion(const Nd::Vision::Region3d<double>& region) { absoluteRegion = region; }

void AnchoredBoxRegion::SetUnitLabels(const std::string& units) {
  for (int i = 0; i < 6; ++i) {
    ValueAt(i).EnableUnits();
    ValueAt(i).SetUnits(units);
  }
}

AnchoredSurfaceRegion::AnchoredSurfaceRegion(bool hasZAngle)
    : AnchoredBoxRegion(true, true, true, false, false, hasZAngle, true, true, true, true, true, true) {}

AnchoredSurfaceRegion::~AnchoredSurfaceRegion() = default;

void AnchoredSurfaceRegion::UpdateAnchorTransform(const Nd::Vision::Anchor& anchor) {
  anchorFrame = Nd::Vision::CreateXYTransform(anchor, {relativeRegion.x, relativeRegion.y, relativeRegion.z});
}

} // namespace Nd::ZykHelper
