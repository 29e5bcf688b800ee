// The host's box region parameter structure: a box of nine values (position, size, angles) with an
// optional transform matrix, and the list-of-doubles member that holds that matrix.
#pragma once
#include <array>
#include <string>
#include <vector>
#include <Tl/Params.h>

namespace Tl::Params {

// A list of doubles. The host shows and stores it as text: the values separated by single spaces,
// each written so that it reads back exactly. A text that holds anything but finite numbers, or more
// than kMaxCount of them, is refused.
class zAPI DoubleList : public ParamsBase {
public:
  static constexpr size_t kMaxCount = 256;

  explicit DoubleList(std::vector<double> def = {});

  Kind GetKind() const override { return Kind::String; }
  const std::vector<double>& Get() const { return values_; }
  void Set(const std::vector<double>& values);

  Variant GetVariant() const override;
  Variant DefaultVariant() const override;
  void SetVariant(const Variant& value) override;

  static std::string ToText(const std::vector<double>& values);

protected:
  bool AssignUnchecked(const Variant& value) override;

private:
  std::vector<double> values_;
  std::vector<double> default_;
};

// Flags of the box's value groups, in constructor order.
struct BoxParts {
  bool x = true, y = true, z = true;                  // position with its size
  bool xAngle = true, yAngle = true, zAngle = true;   // angles
  bool xUnits = true, yUnits = true, zUnits = true;   // "mm" on the position and its size
  bool xAngleUnits = true, yAngleUnits = true, zAngleUnits = true; // "deg" on the angle
};

class zAPI TransformedBoxRegion : public Group {
public:
  static constexpr int kValueCount = 9;

  explicit TransformedBoxRegion(const BoxParts& parts = {});
  ~TransformedBoxRegion() override;

  // The nine values in the order x, y, z, width, length, height, x angle, y angle, z angle.
  Value<double>& ValueAt(int index) { return *values_[static_cast<size_t>(index)]; }
  const Value<double>& ValueAt(int index) const { return *values_[static_cast<size_t>(index)]; }

  Value<double> x, y, z, width, length, height, xAngle, yAngle, zAngle;
  DoubleList transformMatrix;

  // The 4 x 4 identity in row order.
  static std::vector<double> IdentityMatrix();

private:
  std::array<Value<double>*, kValueCount> values_;
};

} // namespace Tl::Params
