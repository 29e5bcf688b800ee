/*
 * Puts into words what a step's parameter values failed on, for error messages. Each function
 * reads the member tree, through a ParamStore built for the call where it needs paths. HeldText
 * renders a member's value the way a job would write it. RefusedAmongChoices and FoldersText
 * decide whether a refused choice may come from the folders given, and list them.
 * MissingFolderText looks for a folder member named in the tool's output whose folder is not
 * there.
 */
#include "ParamReport.h"

#include <variant>

#include <zApi/zPath.h>

#include "HostError.h"
#include "JobJson.h"
#include "ParamStore.h"

namespace TlPryx {
namespace {

// A member applies only when it and every group above it, up to the root, are both shown and used;
// a single hidden or unused group rules it out.
bool Applies(const Tl::Params::ParamsBase& member) {
  if (!member.IsShown() || !member.Used()) return false;
  for (const Tl::Params::ParamsBase* group = member.Parent(); group != nullptr; group = group->Parent())
    if (!group->Used() || !group->IsShown()) return false;
  return true;
}

} // namespace

std::string HeldText(const Tl::Params::ParamsBase& member) {
  const Tl::Params::Variant held = member.GetVariant();
  // For an Enum, the held integer is shown as its option's text; with no integer, or no option of
  // that value, it falls through to the raw value.
  if (member.GetKind() == Tl::Params::ParamsBase::Kind::Enum) {
    if (const auto value = Tl::Params::detail::IntegerOf(held))
      for (const auto& option : member.Options())
        if (option.value == *value) return JsonExcerpt(Json(option.text));
  }
  return std::visit([](const auto& v) { return JsonExcerpt(Json(v)); }, held);
}

// True only for a text given to an Enum or String member that is not a folder-path member.
bool RefusedAmongChoices(const Tl::Params::ParamsBase& member, const Json& value) {
  const auto kind = member.GetKind();
  return value.is_string() && (kind == Tl::Params::ParamsBase::Kind::Enum || kind == Tl::Params::ParamsBase::Kind::String) &&
         !member.FolderPath();
}

std::string FoldersText(Tl::Params::Group& root, const ParamValues& values) {
  const ParamStore store(root);
  std::string text;
  for (const auto& [path, value] : values) {
    const Tl::Params::ParamsBase& member = store.Find(path);
    if (!member.FolderPath()) continue;
    const Tl::Params::Variant current = member.GetVariant();
    if (const auto* folder = std::get_if<std::string>(&current))
      text += (text.empty() ? "" : ", ") + QuotedExcerpt(path) + " = " + QuotedExcerpt(*folder, 160);
  }
  return text;
}

std::string MissingFolderText(Tl::Params::Group& root, const ParamValues& values, const std::string& said) {
  const ParamStore store(root);
  std::string fallback; // a folder the job did not give: named only when no given one is at fault
  // Goes over the members in the store's path order: a folder the job gave is answered at once,
  // while the first one it did not give is only kept as a fallback.
  for (const std::string& path : store.Paths()) {
    const Tl::Params::ParamsBase& member = store.Find(path);
    if (!member.FolderPath() || !Applies(member)) continue;
    const Tl::Params::Variant current = member.GetVariant();
    const auto* folder = std::get_if<std::string>(&current);
    // A member is considered only when its folder text is non-empty and appears somewhere in
    // `said`.
    if (folder == nullptr || folder->empty() || said.find(*folder) == std::string::npos) continue;
    if (zDirectory_Exists(folder->c_str())) continue;
    bool given = false;
    for (const auto& value : values) given = given || value.first == path;
    if (given) return QuotedExcerpt(path) + " = " + QuotedExcerpt(*folder, 160) + " names no folder here";
    if (fallback.empty())
      fallback = QuotedExcerpt(path) + " is not given, and the tool's own folder " + QuotedExcerpt(*folder, 160) +
                 " is not here";
  }
  return fallback;
}

} // namespace TlPryx
