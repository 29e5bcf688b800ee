#include "EditLock.h"

#include <Tl/Exception.h>
#include <zApi/zSystemPath.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ArchiveExtended.h"
#include "Output.h"

namespace fs = std::filesystem;

namespace TlZykUtil {
namespace {

constexpr const char* kOrigin = "TlZykUtil_LockTarget";

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::string HolderText(const zApi::HeldLock& lock) {
  return lock.Holder().empty() ? std::string("another run") : "another run (" + lock.Holder() + ")";
}

} // namespace

namespace {

// The file or folder a target's lock guards: the file a link leads to, the host folder; the folder of
// an archive not yet written.
fs::path Guarded(const std::string& target) {
  std::error_code ec;
  // Two names of one target (a link, "./") share one lock.
  fs::path real = fs::weakly_canonical(zApi::SystemPath(target), ec);
  if (ec) real = fs::absolute(zApi::SystemPath(target), ec).lexically_normal();
  if (!real.has_filename()) real = real.parent_path();
  return real;
}

struct Planned {
  std::string target;
  std::string lockPath;
  std::string guarded;
  bool onlyRead;
};

// A lock file that this user cannot make, in a folder that is there: no lock is possible beside it.
bool CannotBeMade(int error) { return error == EACCES || error == EPERM || error == EROFS; }

} // namespace

std::string EditLockPath(const std::string& target) {
  const fs::path real = Guarded(target);
  std::error_code ec;
  if (fs::is_directory(real, ec)) return Utf8(real / ".zykPackages.xml.lock");
  std::u8string name = real.filename().u8string();
  name.insert(name.begin(), u8'.');
  name.append(u8".lock");
  return Utf8(real.parent_path() / name);
}

EditLock::EditLock(const std::vector<EditTarget>& targets, std::chrono::milliseconds wait) {
  // A device or a FIFO is nothing to edit: refused as what it is before any lock file is made beside
  // it (in /dev, or in a folder this user may not write, where the lock would fail for another reason).
  for (const EditTarget& target : targets)
    if (IsSpecialFile(target.path)) TL_THROW_TEXT(zERROR_TYPE, kOrigin, Shown(target.path) + ": not a regular file");
  std::vector<Planned> plan;
  for (const EditTarget& target : targets) {
    const fs::path real = Guarded(target.path);
    std::error_code ec;
    const fs::path guarded = fs::exists(real, ec) ? real : real.parent_path();
    Planned next{target.path, EditLockPath(target.path), Utf8(guarded), target.onlyRead};
    // One lock file for two names of one target; the one written decides whether it is needed.
    auto same = std::find_if(plan.begin(), plan.end(), [&](const Planned& p) { return p.lockPath == next.lockPath; });
    if (same == plan.end()) plan.push_back(std::move(next));
    else same->onlyRead = same->onlyRead && next.onlyRead;
  }
  std::sort(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) { return a.lockPath < b.lockPath; });
  const auto until = std::chrono::steady_clock::now() + wait;
  for (const Planned& step : plan) {
    zApi::HeldLock& lock = locks_.emplace_back();
    bool told = false;
    for (;;) {
      const zStatus status = lock.TryLockFile(step.lockPath, step.guarded);
      if (status == zOK) break;
      if (status != zERROR_UNAVAILABLE && step.onlyRead && CannotBeMade(lock.Error())) break;
      if (status != zERROR_UNAVAILABLE)
        TL_THROW_TEXT(status, kOrigin,
                      "cannot lock " + Shown(step.target) + " for editing (" + Shown(step.lockPath) + "): " +
                          std::strerror(lock.Error()));
      if (std::chrono::steady_clock::now() >= until)
        TL_THROW_TEXT(zERROR_UNAVAILABLE, kOrigin,
                      Shown(step.target) + " is being edited by " + HolderText(lock) + "; gave up waiting after " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                          " s (lock file " + Shown(step.lockPath) + ")");
      if (!told) {
        Out("TlZykUtil: waiting for " + Shown(step.target) + ": it is being edited by " + HolderText(lock));
        told = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

} // namespace TlZykUtil
