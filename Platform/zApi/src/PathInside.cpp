// POSIX: realpath for the folder and for each link on the way, lstat for each step that exists.
#include <zApi/zPathInside.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/stat.h>

#include "NativePath.h"

namespace zApi {

namespace {

struct FreeText {
  void operator()(char* text) const noexcept { std::free(text); }
};

bool RealPath(const std::string& path, std::string& real) {
  const std::unique_ptr<char, FreeText> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return false;
  real = resolved.get();
  return true;
}

bool StrictlyInside(const std::string& base, const std::string& path) {
  const std::string prefix = base == "/" ? base : base + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

zStatus PathInside(const std::string& base, const std::string& relative, std::string& real) noexcept {
  return zapi::Guard([&]() -> zStatus {
    std::string realBase;
    if (!RealPath(base, realBase)) return zERROR_NOT_FOUND;
    std::string current = realBase;
    bool existing = true;
    size_t start = 0;
    while (start <= relative.size()) {
      size_t end = relative.find('/', start);
      if (end == std::string::npos) end = relative.size();
      const std::string_view step(relative.data() + start, end - start);
      start = end + 1;
      if (step.empty() || step == ".") continue;
      if (step == "..") return zERROR_PARAMETER;
      current += (current == "/" ? "" : "/");
      current += step;
      if (!existing) continue;
      struct stat st {};
      if (::lstat(current.c_str(), &st) != 0) {
        // Nothing there, or a step through a file, which the writing then reports; not one we may not see.
        if (errno != ENOENT && errno != ENOTDIR) return zERROR_PARAMETER;
        existing = false;
        continue;
      }
      // A link is followed when writing: what it leads to must be inside too, and exist.
      if (S_ISLNK(st.st_mode)) {
        std::string target;
        if (!RealPath(current, target) || !StrictlyInside(realBase, target)) return zERROR_PARAMETER;
        current = target;
      }
    }
    if (!StrictlyInside(realBase, current)) return zERROR_PARAMETER;
    real = current;
    return zOK;
  });
}

} // namespace zApi
