// The host parameter tree. A tool declares its parameters as members of Group-derived structures; the
// host walks the tree to show, store and apply values by key path.
//
// Tool side: members are typed (Value<T>, Enum<E>, Group) and set without checks (a tool may move a
// value anywhere). Host side: SetVariant validates the type, the limits and the options and throws
// Tl::Exception(-997) on a refused value, changing nothing.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#include <Tl/Exception.h>

namespace Tl::Params {

enum VisibilityType : uint32_t {
  HIDDEN = 1,
  ADVANCED = 2,
  EXPERIMENTAL = 4,
  DEBUG = 8,
  DEPRECATED = 16,
  INTERNAL = 32,
};
zAPI const char* VisibilityTypeName(VisibilityType type); // "HIDDEN", ...; "" for an unknown bit

using Variant = std::variant<bool, int32_t, int64_t, double, std::string>;

struct OptionInfo {
  int64_t value;
  std::string text;
};

class Group;
class ParamsBase;

class Visitor {
public:
  virtual ~Visitor() = default;
  // Called for every member in sort order; `path` is the key path from the visited root ("a/b").
  // Answer false from EnterGroup to skip a group's members; LeaveGroup follows only an entered group.
  virtual bool EnterGroup(Group&, const std::string& /*path*/) { return true; }
  virtual void LeaveGroup(Group&, const std::string& /*path*/) {}
  virtual void VisitValue(ParamsBase& member, const std::string& path) = 0;
};

class ConstVisitor {
public:
  virtual ~ConstVisitor() = default;
  virtual bool EnterGroup(const Group&, const std::string& /*path*/) { return true; }
  virtual void LeaveGroup(const Group&, const std::string& /*path*/) {}
  virtual void VisitValue(const ParamsBase& member, const std::string& path) = 0;
};

class zAPI ParamsBase {
public:
  enum class Kind { Group, Bool, Int32, Int64, Double, String, Enum };

  ParamsBase() = default;
  ParamsBase(const ParamsBase&) = delete;
  ParamsBase& operator=(const ParamsBase&) = delete;
  virtual ~ParamsBase();

  virtual Kind GetKind() const = 0;

  const std::string& Key() const { return key_; }
  const std::string& Title() const { return title_; }
  // Relabels a registered member (a label that follows another value); the key when `title` is empty.
  void SetTitle(const std::string& title) { title_ = title.empty() ? key_ : title; }
  int SortOrder() const { return sortOrder_; }
  Group* Parent() const { return parent_; }

  // "used": whether the member applies (true until cleared). Enabling it on a member with visibility
  // throws -997; EnableUsed(false) takes the attribute away again.
  void EnableUsed(bool enable = true);
  bool UsedEnabled() const { return usedEnabled_; }
  void SetUsed(bool used); // enables the flag when needed, so it throws as EnableUsed does
  bool Used() const { return used_; }

  // Visibility: a set of VisibilityType bits; a member is shown when visibility is off or no bit is set.
  // EnableVisibility(false) takes the attribute away with its bits.
  void EnableVisibility(bool enable = true);
  bool VisibilityEnabled() const { return visibilityEnabled_; }
  // Sets `type`; -997 when visibility was never enabled.
  void AddVisibility(VisibilityType type);
  // Sets `type` when `condition` holds and clears it otherwise; -997 when visibility was never enabled.
  void UpdateVisibilityIf(bool condition, VisibilityType type);
  uint32_t Visibility() const { return visibility_; }
  bool IsShown() const { return !visibilityEnabled_ || visibility_ == 0; }

  // Units and description must be enabled before they are set (else -997).
  void EnableUnits() { unitsEnabled_ = true; }
  bool UnitsEnabled() const { return unitsEnabled_; }
  void SetUnits(const std::string& units);
  const std::string& Units() const { return units_; }
  void EnableDescription() { descriptionEnabled_ = true; }
  bool DescriptionEnabled() const { return descriptionEnabled_; }
  void SetDescription(const std::string& description);
  const std::string& Description() const { return description_; }

  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }

  // A text that names a folder: the host offers a folder picker for it, and takes a relative one from
  // the folder of the saved settings that give it.
  void SetFolderPath(bool folderPath) { folderPath_ = folderPath; }
  bool FolderPath() const { return folderPath_; }

  // A request rather than a setting (a file operation, a learn mode): the tool carries it out in the
  // change that sets it and then sets the member back itself, so the host does not expect it to stay.
  void SetOneShot(bool oneShot) { oneShot_ = oneShot; }
  bool OneShot() const { return oneShot_; }

  // Change tracking: set when a value changes, cleared by ResetChanged.
  bool Changed() const { return changed_; }
  virtual void ResetChanged() { changed_ = false; }

  // Host-side access to leaf values. Groups throw -997.
  virtual Variant GetVariant() const;
  virtual Variant DefaultVariant() const;
  virtual void SetVariant(const Variant& value);
  virtual std::optional<Variant> Minimum() const { return std::nullopt; }
  virtual std::optional<Variant> Maximum() const { return std::nullopt; }
  virtual std::vector<OptionInfo> Options() const { return {}; }

protected:
  void MarkChanged() { changed_ = true; }
  // Takes `value` without the host checks when it holds this member's value type (CopyValues: the
  // source is a parameter tree too, whose values a tool may have put anywhere). False when it does not.
  virtual bool AssignUnchecked(const Variant& /*value*/) { return false; }

private:
  friend class Group;
  std::string key_;
  std::string title_;
  int sortOrder_ = 0;
  Group* parent_ = nullptr;
  bool usedEnabled_ = false;
  bool used_ = true;
  bool visibilityEnabled_ = false;
  uint32_t visibility_ = 0;
  bool unitsEnabled_ = false;
  std::string units_;
  bool descriptionEnabled_ = false;
  std::string description_;
  bool readOnly_ = false;
  bool folderPath_ = false;
  bool oneShot_ = false;
  bool changed_ = false;
};

namespace detail {
template <class T> constexpr ParamsBase::Kind KindOf() {
  if constexpr (std::is_same_v<T, bool>) return ParamsBase::Kind::Bool;
  else if constexpr (std::is_same_v<T, int32_t>) return ParamsBase::Kind::Int32;
  else if constexpr (std::is_same_v<T, int64_t>) return ParamsBase::Kind::Int64;
  else if constexpr (std::is_same_v<T, double>) return ParamsBase::Kind::Double;
  else return ParamsBase::Kind::String;
}
// Throws -997 "Must enable 'what' before setting the value." from `origin`, the setter that was called.
[[noreturn]] zAPI void ThrowMustEnable(const char* what, const char* origin);
// Throws -997 "Parameter 'path' refused: why." from ParamsBase::SetVariant.
[[noreturn]] zAPI void ThrowRefused(const std::string& path, const std::string& why);
// Key path from the tree's root ("a/b"); a member outside any group answers its own key.
zAPI std::string MemberPath(const ParamsBase& member);
// A value as the messages show it: true, 12, 0.5, 'text'.
zAPI std::string VariantText(const Variant& value);
// The integer a variant holds (int32_t or int64_t); none for the other types.
inline std::optional<int64_t> IntegerOf(const Variant& value) {
  if (const auto* i32 = std::get_if<int32_t>(&value)) return *i32;
  if (const auto* i64 = std::get_if<int64_t>(&value)) return *i64;
  return std::nullopt;
}
} // namespace detail

// A value of bool, int32_t, int64_t, double or std::string with optional limits.
template <class T> class Value : public ParamsBase {
  static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                std::is_same_v<T, double> || std::is_same_v<T, std::string>);

public:
  explicit Value(T def = T{}) : value_(def), default_(std::move(def)) {}

  Kind GetKind() const override { return detail::KindOf<T>(); }
  const T& Get() const { return value_; }
  operator const T&() const { return value_; }
  void Set(const T& value) {
    if (!(value == value_)) MarkChanged();
    value_ = value;
  }
  Value& operator=(const T& value) {
    Set(value);
    return *this;
  }
  const T& Default() const { return default_; }

  void EnableMinimum() { minEnabled_ = true; }
  void EnableMaximum() { maxEnabled_ = true; }
  void SetMinimum(const T& min) {
    if (!minEnabled_) detail::ThrowMustEnable("minimum", "Tl::Params::Value::SetMinimum");
    min_ = min;
  }
  void SetMaximum(const T& max) {
    if (!maxEnabled_) detail::ThrowMustEnable("maximum", "Tl::Params::Value::SetMaximum");
    max_ = max;
  }
  std::optional<T> Min() const { return minEnabled_ ? std::optional<T>(min_) : std::nullopt; }
  std::optional<T> Max() const { return maxEnabled_ ? std::optional<T>(max_) : std::nullopt; }

  Variant GetVariant() const override { return value_; }
  Variant DefaultVariant() const override { return default_; }
  std::optional<Variant> Minimum() const override {
    return minEnabled_ ? std::optional<Variant>(min_) : std::nullopt;
  }
  std::optional<Variant> Maximum() const override {
    return maxEnabled_ ? std::optional<Variant>(max_) : std::nullopt;
  }
  void SetVariant(const Variant& value) override;

protected:
  bool AssignUnchecked(const Variant& value) override {
    const T* v = std::get_if<T>(&value);
    if (v == nullptr) return false;
    Set(*v);
    return true;
  }

private:
  T value_;
  T default_;
  T min_{};
  T max_{};
  bool minEnabled_ = false;
  bool maxEnabled_ = false;
};

// An enumeration over an enum or integer type; the value need not be one of the options.
template <class E> class Enum : public ParamsBase {
public:
  explicit Enum(E def = E{}) : value_(def), default_(def) {}

  Kind GetKind() const override { return Kind::Enum; }
  E Get() const { return value_; }
  operator E() const { return value_; }
  void Set(E value) {
    if (value != value_) MarkChanged();
    value_ = value;
  }
  Enum& operator=(E value) {
    Set(value);
    return *this;
  }

  void ClearOptions() { options_.clear(); }
  void AddOption(E value, const std::string& text) { options_.push_back({static_cast<int64_t>(value), text}); }
  std::vector<OptionInfo> Options() const override { return options_; }

  Variant GetVariant() const override { return ToVariant(value_); }
  Variant DefaultVariant() const override { return ToVariant(default_); }
  void SetVariant(const Variant& value) override;

protected:
  bool AssignUnchecked(const Variant& value) override {
    if constexpr (std::is_floating_point_v<E>) {
      const double* d = std::get_if<double>(&value);
      if (d == nullptr) return false;
      Set(static_cast<E>(*d));
      return true;
    } else {
      using Raw =
          typename std::conditional_t<std::is_enum_v<E>, std::underlying_type<E>, std::type_identity<E>>::type;
      const int64_t* v = std::get_if<int64_t>(&value);
      if (v == nullptr) return false;
      // Only a value the enumeration's own type can hold; anything else would not survive the cast.
      if (!std::in_range<Raw>(*v)) return false;
      Set(static_cast<E>(static_cast<Raw>(*v)));
      return true;
    }
  }

private:
  // A floating enumeration (the engine has some) travels as a double; the others as an integer.
  static Variant ToVariant(E v) {
    if constexpr (std::is_floating_point_v<E>) return static_cast<double>(v);
    else return static_cast<int64_t>(v);
  }

  E value_;
  E default_;
  std::vector<OptionInfo> options_;
};

// A group of members, itself a member of its parent group.
class zAPI Group : public ParamsBase {
public:
  explicit Group(std::string name = {});
  ~Group() override;

  Kind GetKind() const override { return Kind::Group; }
  const std::string& Name() const { return name_; }

  // Registers `member` under `key` with `title` (already translated; the key when empty). Sort orders
  // are 100 for the first member and 100 more for each next one. A second member with the same key in
  // one group throws -997, and so do an empty key, a key holding the path separator '/', a member that
  // already belongs to a group and a group added below itself. Members are not owned: a member leaves
  // its group when destroyed, and a destroyed group lets its members go.
  void AddMember(ParamsBase& member, const std::string& key, const std::string& title);
  const std::vector<ParamsBase*>& Members() const { return members_; }
  ParamsBase* FindMember(std::string_view key) const;
  // Key path below this group, members separated by '/'; null when there is none.
  ParamsBase* FindPath(std::string_view path) const;

  // Host structure operations. Paths in the collected texts are key paths from the tree's root.
  // Appends one text per value outside its limits or double that is not a number (a value that is not
  // among an enumeration's options is allowed); answers true when this group added none.
  virtual bool CheckValidationAndCollect(std::vector<std::string>& problems) const;
  virtual void RetrieveChangedParameters(std::vector<std::string>& paths) const; // changed values
  virtual void ResetChangedParameters();
  // By key path, values both groups have with the same type, copied as they are (no limit checks).
  virtual void CopyValues(const Group& from);
  virtual void SetWriteOnly(bool writeOnly); // this group and its sub-groups
  virtual void Accept(ConstVisitor& visitor) const;
  virtual void Accept(Visitor& visitor);

  void ResetChanged() override { ResetChangedParameters(); }
  bool WriteOnly() const { return writeOnly_; }

private:
  friend class ParamsBase; // a member leaves its group when it is destroyed
  std::string name_;
  std::vector<ParamsBase*> members_;
  bool writeOnly_ = false;
};

using StructBase = Group;

// Host-side checks of a variant against a value's type and limits.
template <class T> void Value<T>::SetVariant(const Variant& value) {
  T v{};
  if (const T* exact = std::get_if<T>(&value)) {
    v = *exact;
  } else if constexpr (std::is_same_v<T, double>) {
    const std::optional<int64_t> integer = detail::IntegerOf(value);
    if (!integer)
      detail::ThrowRefused(detail::MemberPath(*this), "expects a number, got " + detail::VariantText(value));
    v = static_cast<double>(*integer);
  } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
    const std::optional<int64_t> integer = detail::IntegerOf(value);
    if (!integer)
      detail::ThrowRefused(detail::MemberPath(*this), "expects an integer, got " + detail::VariantText(value));
    if (!std::in_range<T>(*integer))
      detail::ThrowRefused(detail::MemberPath(*this), detail::VariantText(value) + " is out of the integer's range");
    v = static_cast<T>(*integer);
  } else if constexpr (std::is_same_v<T, bool>) {
    detail::ThrowRefused(detail::MemberPath(*this), "expects true or false, got " + detail::VariantText(value));
  } else {
    detail::ThrowRefused(detail::MemberPath(*this), "expects a text, got " + detail::VariantText(value));
  }
  if constexpr (std::is_same_v<T, double>) {
    if (v != v) detail::ThrowRefused(detail::MemberPath(*this), "the value is not a number");
  }
  if constexpr (!std::is_same_v<T, bool> && !std::is_same_v<T, std::string>) {
    if (minEnabled_ && v < min_)
      detail::ThrowRefused(detail::MemberPath(*this),
                           detail::VariantText(v) + " is below its minimum " + detail::VariantText(min_));
    if (maxEnabled_ && v > max_)
      detail::ThrowRefused(detail::MemberPath(*this),
                           detail::VariantText(v) + " is above its maximum " + detail::VariantText(max_));
  }
  Set(v);
}

template <class E> void Enum<E>::SetVariant(const Variant& value) {
  if constexpr (std::is_floating_point_v<E>) {
    double d = 0;
    if (const auto* f = std::get_if<double>(&value)) d = *f;
    else if (const std::optional<int64_t> integer = detail::IntegerOf(value)) d = static_cast<double>(*integer);
    else detail::ThrowRefused(detail::MemberPath(*this), "expects a number, got " + detail::VariantText(value));
    if (d != d) detail::ThrowRefused(detail::MemberPath(*this), "the value is not a number");
    // Without options any number applies.
    const auto matches = [&](const OptionInfo& o) { return static_cast<double>(o.value) == d; };
    if (!options_.empty() && std::none_of(options_.begin(), options_.end(), matches))
      detail::ThrowRefused(detail::MemberPath(*this), detail::VariantText(value) + " is not an option");
    Set(static_cast<E>(d));
  } else {
    int64_t wide = 0;
    if (const std::optional<int64_t> integer = detail::IntegerOf(value)) {
      wide = *integer;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      const auto named =
          std::find_if(options_.begin(), options_.end(), [&](const OptionInfo& o) { return o.text == *text; });
      if (named == options_.end())
        detail::ThrowRefused(detail::MemberPath(*this), detail::VariantText(value) + " is not an option");
      wide = named->value;
    } else {
      detail::ThrowRefused(detail::MemberPath(*this), "expects an option, got " + detail::VariantText(value));
    }
    if (std::none_of(options_.begin(), options_.end(), [&](const OptionInfo& o) { return o.value == wide; }))
      detail::ThrowRefused(detail::MemberPath(*this), std::to_string(wide) + " is not an option");
    Set(static_cast<E>(wide));
  }
}

} // namespace Tl::Params

namespace Tl::Properties {
// A flat record of named numbers and texts (metrics).
struct Structure {
  std::vector<std::pair<std::string, Tl::Params::Variant>> items;
};
} // namespace Tl::Properties
