// Box regions that follow an anchor: the region as entered (relative to the anchor), the region on
// the surface (absolute) and the anchor transform, kept in a host box region parameter structure.
#pragma once
#include <string>
#include <Tl/BoxRegion.h>
#include <NdVision/Region.h>

namespace Nd::ZykHelper {

// What the tool support base drives.
class zAPI AnchoredRegionInterface {
public:
  virtual ~AnchoredRegionInterface();

  virtual void CacheValues() = 0;
  virtual void ReadRegion() = 0;
  virtual void WriteRegion() = 0;
  virtual void UpdateAnchorTransform(const Nd::Vision::Anchor& anchor) = 0;
  virtual void AnchorRegion(const Nd::Vision::Anchor& anchor) = 0;
  virtual void AnchorRegionInv(const Nd::Vision::Anchor& anchor) = 0;
  virtual void NoOperation(void*) {}
  virtual void ResetTransform() = 0;
  virtual void ClearTransform() = 0;
  virtual void ApplyTransform() = 0;
  virtual bool IsIdentityTransform() const = 0;
  virtual bool IsUsed() const = 0;
  virtual void SetUsed(bool used) = 0;
  virtual int32_t AnchorIndex() const = 0;
  virtual Nd::Vision::Region3d<double> GetRegion() const = 0;
  virtual void SetAbsoluteRegion(const Nd::Vision::Region3d<double>& region) = 0;
  virtual void SetUnitLabels(const std::string& units) = 0;

  Nd::Vision::Region3d<double> relativeRegion;
  Nd::Vision::Region3d<double> absoluteRegion;
  Nd::Vision::RefFrame anchorFrame;

protected:
  int32_t anchorIndex_ = 3;
};

class zAPI AnchoredBoxRegion : public Tl::Params::TransformedBoxRegion, public AnchoredRegionInterface {
public:
  // Flags: x with width, y with length, z with height, x angle, y angle, z angle present; then the
  // same six groups with their units set.
  AnchoredBoxRegion(bool hasX, bool hasY, bool hasZ, bool hasXAngle, bool hasYAngle, bool hasZAngle, bool xUnits,
                    bool yUnits, bool zUnits, bool xAngleUnits, bool yAngleUnits, bool zAngleUnits);
  ~AnchoredBoxRegion() override;

  void CacheValues() override;
  void ReadRegion() override;
  void WriteRegion() override;
  void UpdateAnchorTransform(const Nd::Vision::Anchor& anchor) override;
  void AnchorRegion(const Nd::Vision::Anchor& anchor) override;
  void AnchorRegionInv(const Nd::Vision::Anchor& anchor) override;
  void ResetTransform() override;
  void ClearTransform() override;
  void ApplyTransform() override;
  // Empty matrix: the identity. Fewer than 12 values (a damaged list): not the identity.
  bool IsIdentityTransform() const override;
  bool IsUsed() const override;
  void SetUsed(bool used) override;
  int32_t AnchorIndex() const override;
  Nd::Vision::Region3d<double> GetRegion() const override;
  void SetAbsoluteRegion(const Nd::Vision::Region3d<double>& region) override;
  void SetUnitLabels(const std::string& units) override;

private:
  Nd::Vision::Region3d<double> ParamValues() const;
};

// The box for surfaces: positions and sizes present, no x or y angle; the anchor turns it about its
// own centre in the surface plane.
class zAPI AnchoredSurfaceRegion : public AnchoredBoxRegion {
public:
  explicit AnchoredSurfaceRegion(bool hasZAngle);
  ~AnchoredSurfaceRegion() override;
  void UpdateAnchorTransform(const Nd::Vision::Anchor& anchor) override;
};

} // namespace Nd::ZykHelper
