/*
 * Group keeps a list of non-owning member pointers, and each member points back through parent_.
 * AddMember checks every rule before it changes anything. FindMember and FindPath look members up
 * by key, or by '/'-joined keys. The remaining methods recurse through nested groups to validate,
 * collect changed paths, reset flags, copy values and visit the tree. Group and ParamsBase
 * destructors unlink each other, so neither is left holding a dangling pointer.
 */
#include <Tl/Params.h>

#include <cmath>

namespace Tl::Params {

namespace {

constexpr const char* kAddMember = "Tl::Params::Group::AddMember";

// Numbers of the same type only: limits always have their value's type.
bool Less(const Variant& a, const Variant& b) {
  // Only equal arithmetic types other than bool compare. Less(int64 3, int64 5) is true, but
  // Less(double 3, int64 5) is false, so a mismatched limit never reports a problem.
  return std::visit(
      [](const auto& x, const auto& y) {
        using X = std::decay_t<decltype(x)>;
        using Y = std::decay_t<decltype(y)>;
        if constexpr (std::is_same_v<X, Y> && std::is_arithmetic_v<X> && !std::is_same_v<X, bool>) return x < y;
        else return false;
      },
      a, b);
}

void CollectValueProblems(const ParamsBase& member, std::vector<std::string>& problems) {
  const Variant value = member.GetVariant();
  const std::string path = detail::MemberPath(member);
  // NaN returns early because every comparison with NaN is false, so the limit checks would let it
  // pass.
  if (const double* d = std::get_if<double>(&value); d != nullptr && std::isnan(*d)) {
    problems.push_back(path + ": the value is not a number");
    return;
  }
  if (const auto min = member.Minimum(); min && Less(value, *min))
    problems.push_back(path + ": " + detail::VariantText(value) + " is below its minimum " +
                       detail::VariantText(*min));
  if (const auto max = member.Maximum(); max && Less(*max, value))
    problems.push_back(path + ": " + detail::VariantText(value) + " is above its maximum " +
                       detail::VariantText(*max));
}

// Paths join keys with '/', so member "b" in top-level group "a" is visited as "a/b". When
// EnterGroup returns false, the whole subtree and its LeaveGroup call are skipped.
template <class GroupT, class VisitorT> void Walk(GroupT& group, VisitorT& visitor, const std::string& prefix) {
  for (ParamsBase* member : group.Members()) {
    const std::string path = prefix.empty() ? member->Key() : prefix + "/" + member->Key();
    if (auto* sub = dynamic_cast<GroupT*>(member)) {
      if (!visitor.EnterGroup(*sub, path)) continue;
      Walk(*sub, visitor, path);
      visitor.LeaveGroup(*sub, path);
    } else {
      visitor.VisitValue(*member, path);
    }
  }
}

} // namespace

Group::Group(std::string name) : name_(std::move(name)) {}

// Clearing parent_ makes each member's destructor skip its erase from this vector, which is being
// destroyed.
Group::~Group() {
  for (ParamsBase* member : members_) member->parent_ = nullptr;
}

void Group::AddMember(ParamsBase& member, const std::string& key, const std::string& title) {
  if (key.empty()) TL_THROW_TEXT(zERROR_PARAMETER, kAddMember, "Cannot add a member with an empty key.");
  // Keys are joined into paths with '/': such a key would make the host store values under wrong paths.
  if (key.find('/') != std::string::npos)
    TL_THROW_TEXT(zERROR_PARAMETER, kAddMember, "Key '" + key + "' holds '/', which separates the keys of a path.");
  if (FindMember(key) != nullptr) {
    const std::string group = detail::MemberPath(*this);
    TL_THROW_TEXT(zERROR_PARAMETER, kAddMember,
                  "Duplicate key '" + key + "' in " + (group.empty() ? std::string("the root group") : "group '" + group + "'") + ".");
  }
  if (member.parent_ != nullptr)
    TL_THROW_TEXT(zERROR_PARAMETER, kAddMember,
                  "Member '" + detail::MemberPath(member) + "' already belongs to a group, cannot add it as '" + key + "'.");
  // Walking up from this group refuses the member if it is this group itself or any of its
  // ancestors, which would make a cycle.
  for (const ParamsBase* node = this; node != nullptr; node = node->parent_)
    if (node == &member)
      TL_THROW_TEXT(zERROR_PARAMETER, kAddMember, "Cannot add group '" + key + "' below itself.");

  // Orders go 100, 200, 300 and so on, always 100 past the current last member. If a member has
  // been removed, numbering continues from whichever member is now last.
  const int sortOrder = members_.empty() ? 100 : members_.back()->sortOrder_ + 100;
  members_.push_back(&member);
  member.key_ = key;
  // An empty title falls back to the key.
  member.title_ = title.empty() ? key : title;
  member.sortOrder_ = sortOrder;
  member.parent_ = this;
}

ParamsBase* Group::FindMember(std::string_view key) const {
  for (ParamsBase* member : members_)
    if (member->key_ == key) return member;
  return nullptr;
}

// For "a/b", the loop finds "a" here, then looks up "b" inside it. A leading, doubled or trailing
// slash yields an empty key and returns null. A non-group in the middle of a path makes the cast
// null, which ends the loop with null.
ParamsBase* Group::FindPath(std::string_view path) const {
  const Group* group = this;
  while (group != nullptr) {
    const size_t slash = path.find('/');
    const std::string_view key = path.substr(0, slash);
    if (key.empty()) return nullptr;
    ParamsBase* member = group->FindMember(key);
    if (member == nullptr || slash == std::string_view::npos) return member;
    path.remove_prefix(slash + 1);
    group = dynamic_cast<const Group*>(member);
  }
  return nullptr;
}

// Every problem is collected without stopping at the first. The result is true only when this call
// added none, since problems already in the vector are not counted.
bool Group::CheckValidationAndCollect(std::vector<std::string>& problems) const {
  const size_t before = problems.size();
  for (const ParamsBase* member : members_) {
    if (const auto* sub = dynamic_cast<const Group*>(member)) sub->CheckValidationAndCollect(problems);
    else CollectValueProblems(*member, problems);
  }
  return problems.size() == before;
}

// Only value members are reported, so a group's own path is never added.
void Group::RetrieveChangedParameters(std::vector<std::string>& paths) const {
  for (const ParamsBase* member : members_) {
    if (const auto* sub = dynamic_cast<const Group*>(member)) sub->RetrieveChangedParameters(paths);
    else if (member->Changed()) paths.push_back(detail::MemberPath(*member));
  }
}

void Group::ResetChangedParameters() {
  changed_ = false;
  for (ParamsBase* member : members_) member->ResetChanged();
}

// Members are paired by key. Groups copy recursively, and values copy only when their kinds match.
// Mismatched, missing or identical members are skipped silently, and AssignUnchecked means a
// refused value is ignored as well. Members that exist only in this group are left unchanged.
void Group::CopyValues(const Group& from) {
  for (const ParamsBase* source : from.members_) {
    ParamsBase* target = FindMember(source->key_);
    if (target == nullptr || target == source) continue;
    const auto* sourceGroup = dynamic_cast<const Group*>(source);
    auto* targetGroup = dynamic_cast<Group*>(target);
    if (sourceGroup != nullptr && targetGroup != nullptr) targetGroup->CopyValues(*sourceGroup);
    else if (sourceGroup == nullptr && targetGroup == nullptr && source->GetKind() == target->GetKind())
      target->AssignUnchecked(source->GetVariant());
  }
}

// The flag is passed down to nested groups only, and value members are not touched.
void Group::SetWriteOnly(bool writeOnly) {
  writeOnly_ = writeOnly;
  for (ParamsBase* member : members_)
    if (auto* sub = dynamic_cast<Group*>(member)) sub->SetWriteOnly(writeOnly);
}

// The empty prefix makes top-level paths bare keys.
void Group::Accept(ConstVisitor& visitor) const { Walk<const Group>(*this, visitor, std::string()); }

void Group::Accept(Visitor& visitor) { Walk<Group>(*this, visitor, std::string()); }

} // namespace Tl::Params
