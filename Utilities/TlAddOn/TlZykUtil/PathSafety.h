// Checks on paths that come from packages and package lists before they reach the file system.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <zApi/zPathInside.h>

namespace TlZykUtil {

// Backslashes of paths written on Windows read as separators.
std::string WithSlashes(std::string_view path);
// Relative (no leading separator, no drive letter) and without a ".." component.
bool IsPlainRelative(std::string_view path);
// The real path (links followed) of an existing regular file `base`/`relative` that lies inside `base`.
std::optional<std::string> ResolveFileInside(const std::string& base, const std::string& relative);
// The real path of `base`/`relative`, which need not exist yet, when it lies strictly inside `base`:
// its existing part is resolved with links followed, and a link at its end must resolve inside too.
std::optional<std::string> ResolveTargetInside(const std::string& base, const std::string& relative);
// The same through `resolver`, which resolves many paths below one base at the cost of one.
std::optional<std::string> ResolveTargetInside(zApi::PathsInside& resolver, const std::string& relative);

} // namespace TlZykUtil
