/*
 * Guards paths that come from packages: IsPlainRelative turns away empty, NUL-holding, absolute,
 * drive-prefixed and ".." paths, and only paths it passes reach zApi::PathInside or a PathsInside
 * resolver for their real path inside the base. ResolveFileInside also requires that path to
 * exist.
 */
#include "PathSafety.h"

#include <zApi/zFile.h>
#include <zApi/zPathInside.h>

namespace TlZykUtil {

std::string WithSlashes(std::string_view path) {
  std::string out(path);
  // Only separators change, so "a\\b.txt" becomes "a/b.txt" with its length kept.
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool IsPlainRelative(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  if (path[0] == '/' || path[0] == '\\') return false;
  // Any first character before ':' is refused, not only a letter, so "a:b" fails too.
  if (path.size() >= 2 && path[1] == ':') return false; // drive letter
  size_t start = 0;
  // Steps split at either separator, and "<=" also visits an empty last step. "a/../b" yields "a",
  // then "..", and is refused.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> ResolveFileInside(const std::string& base, const std::string& relative) {
  const auto real = ResolveTargetInside(base, relative);
  // The platform's test reaches every length (std::filesystem's stops near 260 characters on Windows).
  if (!real || !zFile_Exists(real->c_str())) return std::nullopt;
  return real;
}

std::optional<std::string> ResolveTargetInside(const std::string& base, const std::string& relative) {
  if (!IsPlainRelative(relative)) return std::nullopt;
  std::string real;
  if (zApi::PathInside(base, relative, real) != zOK) return std::nullopt;
  return real;
}

std::optional<std::string> ResolveTargetInside(zApi::PathsInside& resolver, const std::string& relative) {
  if (!IsPlainRelative(relative)) return std::nullopt;
  std::string real;
  if (resolver.Resolve(relative, real) != zOK) return std::nullopt;
  return real;
}

} // namespace TlZykUtil
