// POSIX: realpath for the folder and for each link on the way, lstat for each step that exists.
#include <zApi/zPathInside.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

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

// Where a walk down the steps of a relative path stands.
struct Walked {
  zStatus status = zOK;
  std::string current; // the real path so far
  bool existing = true; // whether `current` exists (what lies below a missing step is not looked at)
};

} // namespace

struct PathsInside::State {
  std::string base;
  bool started = false;
  zStatus baseStatus = zOK;
  std::string realBase;
  std::unordered_map<std::string, Walked> folders; // by the relative text that leads to them

  // One step down from `at`.
  Walked Step(Walked at, std::string_view step) const {
    if (at.status != zOK || step.empty() || step == ".") return at;
    if (step == "..") return {zERROR_PARAMETER, {}, false};
    at.current += (at.current == "/" ? "" : "/");
    at.current += step;
    if (!at.existing) return at;
    struct stat st {};
    if (::lstat(at.current.c_str(), &st) != 0) {
      // Nothing there, or a step through a file, which the writing then reports; not one we may not see.
      if (errno != ENOENT && errno != ENOTDIR) return {zERROR_PARAMETER, {}, false};
      at.existing = false;
      return at;
    }
    // A link is followed when writing: what it leads to must be inside too, and exist.
    if (S_ISLNK(st.st_mode)) {
      std::string target;
      if (!RealPath(at.current, target) || !StrictlyInside(realBase, target)) return {zERROR_PARAMETER, {}, false};
      at.current = target;
    }
    return at;
  }

  // The walk down all of `relative`; the folders on the way are walked once.
  Walked Walk(std::string_view relative) {
    const size_t last = relative.rfind('/');
    if (last == std::string_view::npos) return Step({zOK, realBase, true}, relative);
    const std::string folder(relative.substr(0, last));
    auto found = folders.find(folder);
    if (found == folders.end()) found = folders.emplace(folder, Walk(folder)).first;
    return Step(found->second, relative.substr(last + 1));
  }
};

PathsInside::PathsInside(std::string base) : state_(std::make_unique<State>()) { state_->base = std::move(base); }
PathsInside::~PathsInside() = default;

zStatus PathsInside::Resolve(const std::string& relative, std::string& real) noexcept {
  return zapi::Guard([&]() -> zStatus {
    State& s = *state_;
    if (!s.started) {
      s.started = true;
      s.baseStatus = RealPath(s.base, s.realBase) ? zOK : zERROR_NOT_FOUND;
    }
    if (s.baseStatus != zOK) return s.baseStatus;
    const Walked walked = s.Walk(relative);
    if (walked.status != zOK) return walked.status;
    if (!StrictlyInside(s.realBase, walked.current)) return zERROR_PARAMETER;
    real = walked.current;
    return zOK;
  });
}

zStatus PathInside(const std::string& base, const std::string& relative, std::string& real) noexcept {
  return zapi::Guard([&]() -> zStatus { return PathsInside(base).Resolve(relative, real); });
}

std::string PathLengthProblem(std::string_view path) {
  if (path.size() >= PATH_MAX)
    return "a path longer than the " + std::to_string(PATH_MAX - 1) + " bytes this system takes (" +
           std::to_string(path.size()) + " bytes)";
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end - start > NAME_MAX)
      return "a name longer than the " + std::to_string(NAME_MAX) + " bytes this system takes in a name (" +
             std::to_string(end - start) + " bytes)";
    start = end + 1;
  }
  return {};
}

} // namespace zApi
