#include "EditLock.h"

#include <Tl/Exception.h>
#include <zApi/zSystemPath.h>
#include <cstring>
#include <filesystem>
#include <thread>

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

std::string EditLockPath(const std::string& target) {
  std::error_code ec;
  // Two names of one target (a link, "./") share one lock.
  fs::path real = fs::weakly_canonical(zApi::SystemPath(target), ec);
  if (ec) real = fs::absolute(zApi::SystemPath(target), ec).lexically_normal();
  if (!real.has_filename()) real = real.parent_path();
  if (fs::is_directory(real, ec)) return Utf8(real / ".zykPackages.xml.lock");
  std::u8string name = real.filename().u8string();
  name.insert(name.begin(), u8'.');
  name.append(u8".lock");
  return Utf8(real.parent_path() / name);
}

EditLock::EditLock(const std::string& target, std::chrono::milliseconds wait) {
  const std::string path = EditLockPath(target);
  const auto until = std::chrono::steady_clock::now() + wait;
  bool told = false;
  for (;;) {
    const zStatus status = lock_.TryLockFile(path);
    if (status == zOK) return;
    if (status != zERROR_UNAVAILABLE)
      TL_THROW_TEXT(status, kOrigin,
                    "cannot lock " + Shown(target) + " for editing (" + Shown(path) + "): " + std::strerror(lock_.Error()));
    if (std::chrono::steady_clock::now() >= until)
      TL_THROW_TEXT(zERROR_UNAVAILABLE, kOrigin,
                    Shown(target) + " is being edited by " + HolderText(lock_) + "; gave up waiting after " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                        " s (lock file " + Shown(path) + ")");
    if (!told) {
      Out("TlZykUtil: waiting for " + Shown(target) + ": it is being edited by " + HolderText(lock_));
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

} // namespace TlZykUtil
