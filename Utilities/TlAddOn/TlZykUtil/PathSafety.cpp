#include "PathSafety.h"

#include <filesystem>
#include <system_error>
#include <zApi/zSystemPath.h>

namespace fs = std::filesystem;

namespace TlZykUtil {

namespace {

bool Inside(const fs::path& base, const fs::path& real) {
  const fs::path rel = real.lexically_relative(base);
  if (rel.empty() || rel == ".") return false;
  return *rel.begin() != "..";
}

std::optional<fs::path> Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path real = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return real;
}

} // namespace

std::string WithSlashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool IsPlainRelative(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  if (path[0] == '/' || path[0] == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false; // drive letter
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> ResolveFileInside(const std::string& base, const std::string& relative) {
  if (!IsPlainRelative(relative)) return std::nullopt;
  const auto realBase = Canonical(zApi::SystemPath(base));
  if (!realBase) return std::nullopt;
  const auto real = Canonical(*realBase / zApi::SystemPath(relative));
  std::error_code ec;
  if (!real || !fs::is_regular_file(*real, ec) || !Inside(*realBase, *real)) return std::nullopt;
  return zApi::PathText(*real);
}

std::optional<std::string> ResolveTargetInside(const std::string& base, const std::string& relative) {
  if (!IsPlainRelative(relative)) return std::nullopt;
  const auto realBase = Canonical(zApi::SystemPath(base));
  if (!realBase) return std::nullopt;
  // Every existing step is resolved, since a link anywhere on the way is followed when writing.
  fs::path current = *realBase;
  bool existing = true;
  for (const fs::path& part : zApi::SystemPath(relative)) {
    if (part.empty() || part == ".") continue;
    current /= part;
    if (!existing) continue;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(current, ec);
    if (ec || !fs::exists(st)) {
      existing = false;
      continue;
    }
    if (fs::is_symlink(st)) {
      const auto real = Canonical(current);
      if (!real || !Inside(*realBase, *real)) return std::nullopt;
      current = *real;
    }
  }
  if (!Inside(*realBase, current)) return std::nullopt;
  return zApi::PathText(current);
}

} // namespace TlZykUtil
