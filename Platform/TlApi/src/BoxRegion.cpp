// The host's box region structure and its list-of-doubles member.
#include <Tl/BoxRegion.h>

#include <charconv>
#include <cmath>
#include <Tl/TlGetText.h>

namespace Tl::Params {

namespace {

// The host's own labels come from its catalogue domain and context.
std::string HostText(const char* text) { return Tl::TlGetText::DPGetText("BE", "beApp", text); }

// Separators are any run of spaces, commas or tabs, so "1, 2.5  3" gives {1, 2.5, 3}, and empty or
// separator-only text gives an empty list and true. On failure out keeps the values parsed so far,
// and callers throw it away. Because each number ends where std::from_chars stops, "1-2" gives {1,
// -2}, while "1x" fails at the "x".
bool ParseList(const std::string& text, std::vector<double>& out, std::string& why) {
  out.clear();
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    if (*p == ' ' || *p == ',' || *p == '\t') {
      ++p;
      continue;
    }
    double v = 0;
    const auto result = std::from_chars(p, end, v);
    // from_chars accepts "inf" and "nan", so isfinite is what refuses them. A number out of the
    // double range fails through result.ec.
    if (result.ec != std::errc() || !std::isfinite(v)) {
      why = "holds something that is not a finite number";
      return false;
    }
    // The count is checked before the push, so exactly kMaxCount values pass and the next one is
    // refused.
    if (out.size() == DoubleList::kMaxCount) {
      why = "holds more than " + std::to_string(DoubleList::kMaxCount) + " values";
      return false;
    }
    out.push_back(v);
    p = result.ptr;
  }
  return true;
}

} // namespace

DoubleList::DoubleList(std::vector<double> def) : values_(def), default_(std::move(def)) {}

// MarkChanged runs only when the list differs, so setting an equal list leaves the changed flag as
// it was.
void DoubleList::Set(const std::vector<double>& values) {
  if (values != values_) MarkChanged();
  values_ = values;
}

// to_chars writes the shortest text that reads back to the same double, so ParseList restores the
// exact values. For example {1, 0.5} gives "1 0.5" and an empty list gives "".
std::string DoubleList::ToText(const std::vector<double>& values) {
  std::string text;
  char buffer[64];
  for (double v : values) {
    if (!text.empty()) text += ' ';
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    text.append(buffer, result.ptr);
  }
  return text;
}

Variant DoubleList::GetVariant() const { return ToText(values_); }
Variant DoubleList::DefaultVariant() const { return ToText(default_); }

// A refused value throws and leaves values_ untouched. AssignUnchecked below reports the same
// failures as false instead, which is what Group::CopyValues relies on.
void DoubleList::SetVariant(const Variant& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr)
    detail::ThrowRefused(detail::MemberPath(*this), "expects a list of numbers, got " + detail::VariantText(value));
  std::vector<double> parsed;
  std::string why;
  if (!ParseList(*text, parsed, why)) detail::ThrowRefused(detail::MemberPath(*this), "the list " + why);
  Set(parsed);
}

bool DoubleList::AssignUnchecked(const Variant& value) {
  const auto* text = std::get_if<std::string>(&value);
  std::vector<double> parsed;
  std::string why;
  if (text == nullptr || !ParseList(*text, parsed, why)) return false;
  Set(parsed);
  return true;
}

// The ones sit at positions 0, 5, 10 and 15 of the 16 values, so this is the 4x4 identity whether
// it is read by rows or by columns.
std::vector<double> TransformedBoxRegion::IdentityMatrix() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

TransformedBoxRegion::TransformedBoxRegion(const BoxParts& parts)
    : transformMatrix(IdentityMatrix()),
      values_{&x, &y, &z, &width, &length, &height, &xAngle, &yAngle, &zAngle} {
  struct Entry {
    Value<double>* member;
    const char* key;
    const char* label;
    bool present;
    bool units;
    const char* unit;
  };
  // Width, length and height share the presence and unit flags of x, y and z. The key is the
  // stored name and the label is translated through HostText.
  const Entry entries[] = {
      {&x, "x", "X", parts.x, parts.xUnits, "mm"},
      {&y, "y", "Y", parts.y, parts.yUnits, "mm"},
      {&z, "z", "Z", parts.z, parts.zUnits, "mm"},
      {&width, "width", "Width (X)", parts.x, parts.xUnits, "mm"},
      {&length, "length", "Length (Y)", parts.y, parts.yUnits, "mm"},
      {&height, "height", "Height (Z)", parts.z, parts.zUnits, "mm"},
      {&xAngle, "xAngle", "X Angle", parts.xAngle, parts.xAngleUnits, "deg"},
      {&yAngle, "yAngle", "Y Angle", parts.yAngle, parts.yAngleUnits, "deg"},
      {&zAngle, "zAngle", "Z Angle", parts.zAngle, parts.zAngleUnits, "deg"},
  };
  for (const Entry& e : entries) {
    if (e.present) {
      AddMember(*e.member, e.key, HostText(e.label));
    } else {
      // Absent values stay out of the tree and hidden.
      e.member->EnableVisibility();
      // EnableVisibility must come first, because AddVisibility throws while visibility is
      // disabled.
      e.member->AddVisibility(HIDDEN);
    }
    // Units are set even on absent members, so a hidden value still carries its unit.
    if (e.units) {
      e.member->EnableUnits();
      e.member->SetUnits(e.unit);
    }
  }
  // The matrix is always added and comes last, so it gets the highest sort order.
  AddMember(transformMatrix, "transformMatrix", HostText("Transform Matrix"));
}

TransformedBoxRegion::~TransformedBoxRegion() = default;

} // namespace Tl::Params
