/*
 * ParamsBase is the part every parameter and group shares. Its destructor unlinks it from the
 * parent group. The "used" and "visibility" features exclude each other: used cannot be enabled
 * once visibility is. Units and description must be enabled before they are set. The value calls
 * throw here, so only types that override them hold values.
 */
#include <Tl/Params.h>

#include <algorithm>

namespace Tl::Params {

namespace {

constexpr const char* kUsedRefused = "Visibility is already enabled, cannot enable used.";

// An unnamed type is shown as its number.
std::string VisibilityRefused(VisibilityType type) {
  std::string name = VisibilityTypeName(type);
  if (name.empty()) name = std::to_string(static_cast<uint32_t>(type));
  return "Visibility not enabled, cannot add visibility type " + name + ".";
}

// The value calls reach this base only for a group.
[[noreturn]] void ThrowHoldsNoValue(const ParamsBase& group, const char* origin) {
  TL_THROW_TEXT(zERROR_PARAMETER, origin,
                "Parameter '" + detail::MemberPath(group) + "' is a group and holds no value.");
}

} // namespace

// Removing this pointer keeps the parent from holding a dangling member. A parent that is
// destroyed first has already set parent_ to null.
ParamsBase::~ParamsBase() {
  if (parent_ == nullptr) return;
  auto& members = parent_->members_;
  members.erase(std::remove(members.begin(), members.end(), this), members.end());
}

// Disabling marks the member as used, so it counts as used from then on. Enabling is refused once
// visibility is enabled.
void ParamsBase::EnableUsed(bool enable) {
  if (!enable) {
    usedEnabled_ = false;
    used_ = true;
    return;
  }
  if (visibilityEnabled_) TL_THROW_TEXT(zERROR_PARAMETER, "Tl::Params::ParamsBase::EnableUsed", kUsedRefused);
  usedEnabled_ = true;
}

// Setting a state also enables the feature, under the same refusal.
void ParamsBase::SetUsed(bool used) {
  if (visibilityEnabled_) TL_THROW_TEXT(zERROR_PARAMETER, "Tl::Params::ParamsBase::SetUsed", kUsedRefused);
  usedEnabled_ = true;
  used_ = used;
}

// Disabling clears all visibility bits, while enabling keeps any that are set.
void ParamsBase::EnableVisibility(bool enable) {
  visibilityEnabled_ = enable;
  if (!enable) visibility_ = 0;
}

void ParamsBase::AddVisibility(VisibilityType type) {
  if (!visibilityEnabled_)
    TL_THROW_TEXT(zERROR_PARAMETER, "Tl::Params::ParamsBase::AddVisibility", VisibilityRefused(type));
  visibility_ |= type;
}

// Only the given bit changes. With HIDDEN and one other bit set, a false condition for HIDDEN
// leaves just the other bit.
void ParamsBase::UpdateVisibilityIf(bool condition, VisibilityType type) {
  if (!visibilityEnabled_)
    TL_THROW_TEXT(zERROR_PARAMETER, "Tl::Params::ParamsBase::UpdateVisibilityIf", VisibilityRefused(type));
  if (condition) visibility_ |= type;
  else visibility_ &= ~static_cast<uint32_t>(type);
}

void ParamsBase::SetUnits(const std::string& units) {
  if (!unitsEnabled_) detail::ThrowMustEnable("units", "Tl::Params::ParamsBase::SetUnits");
  units_ = units;
}

void ParamsBase::SetDescription(const std::string& description) {
  if (!descriptionEnabled_) detail::ThrowMustEnable("description", "Tl::Params::ParamsBase::SetDescription");
  description_ = description;
}

// A group does not override these calls, so they throw when they are asked for a group's value.
Variant ParamsBase::GetVariant() const { ThrowHoldsNoValue(*this, "Tl::Params::ParamsBase::GetVariant"); }

Variant ParamsBase::DefaultVariant() const { ThrowHoldsNoValue(*this, "Tl::Params::ParamsBase::DefaultVariant"); }

void ParamsBase::SetVariant(const Variant&) { ThrowHoldsNoValue(*this, "Tl::Params::ParamsBase::SetVariant"); }

} // namespace Tl::Params
