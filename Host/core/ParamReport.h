// What a step's values failed on, in words: the value a member holds, the folders a refused choice
// may come from, and the folder member whose folder is not there when a tool's change fails on it.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <Tl/Params.h>

#include "JobFile.h"

namespace TlPryx {

using ParamValues = std::vector<std::pair<std::string, Json>>;

// The member's value as a job would give it: an option's text, true/false, a number or a quoted text.
std::string HeldText(const Tl::Params::ParamsBase& member);

// Whether a refusal of `value` for `member` is one of choices, which the folders given may explain.
bool RefusedAmongChoices(const Tl::Params::ParamsBase& member, const Json& value);

// The folders among `values`, as the tree holds them ("'key' = 'folder', ..."), or empty.
std::string FoldersText(Tl::Params::Group& root, const ParamValues& values);

// A folder member that applies (its groups used, itself shown) whose folder is not there and which
// `said` (what the tool logged and threw) names: the key whose value a failed change is about, in
// words ("'key' = 'folder' names no folder here", or that the key is not given and the tool's own is
// not there). Empty when no such member is found.
std::string MissingFolderText(Tl::Params::Group& root, const ParamValues& values, const std::string& said);

} // namespace TlPryx
