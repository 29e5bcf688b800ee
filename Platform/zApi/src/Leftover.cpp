// What a run makes of another run's temporary, and how it takes one for its removal, the same on
// every system.
#include <zApi/zLock.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "LeftoverClaim.h"

namespace zApi {
namespace {

namespace fs = std::filesystem;

// How long ago `path` was last changed; nothing when that cannot be told.
std::optional<fs::file_time_type::duration> Age(const std::string& path) noexcept {
  try {
    std::error_code error;
    const auto written = fs::last_write_time(SystemPath(path), error);
    if (error) return std::nullopt;
    return fs::file_time_type::clock::now() - written;
  } catch (...) {
    return std::nullopt;
  }
}

bool IsFolderNamed(const std::string& path) noexcept {
  try {
    std::error_code error;
    return fs::symlink_status(SystemPath(path), error).type() == fs::file_type::directory;
  } catch (...) {
    return false;
  }
}

// Whether the process `pid` may have made `path`: not this process (which holds what it makes), nor
// one that is gone, nor one started after it was made (its id reused).
bool MayBeItsMaker(long pid, const std::string& path) noexcept {
  return pid > 0 && pid != ProcessId() && ProcessRuns(pid) && !ProcessStartedAfter(pid, path);
}

} // namespace

Leftover JudgeLeftover(const std::string& path, long pid, HeldLock& lock, std::chrono::seconds unmarkedKept) noexcept {
  const bool folder = IsFolderNamed(path);
  const auto young = [&](const std::optional<fs::file_time_type::duration>& age) {
    return !age || *age < kUnheldYoung; // what cannot be told is kept
  };
  if (folder && !OwnedByThisUser(path)) {
    // Somebody else's, or gone: looked at, never marked, so that nothing is made or removed in it.
    if (!IsFolderNamed(path)) return Leftover::Gone;
    if (HeldByAnother(path)) return Leftover::Held;
    return young(Age(path)) ? Leftover::Young : Leftover::Foreign;
  }
  const zStatus status = lock.TakeOver(path);
  if (status == zERROR_UNAVAILABLE) return Leftover::Held;
  // What cannot be looked at stays, as a held one does.
  if (status != zOK) return lock.Error() == 0 || lock.Error() == ENOENT ? Leftover::Gone : Leftover::Held;
  if (lock.HoldsMark()) return Leftover::Dead;
  const auto age = Age(path);
  const bool old = age && *age >= kUnheldKept;
  if (folder) {
    // A folder of this release's is marked, or (Windows) held, a moment after its making.
    if (young(age)) {
      lock.Release();
      return Leftover::Young;
    }
    if (!lock.Held()) {
      // No mark: its run may be in another PID namespace or on another host, where its process id
      // names nobody here. Only age tells.
      if (age && *age >= unmarkedKept) return Leftover::Dead;
      return MayBeItsMaker(pid, path) ? Leftover::KeptForItsProcess : Leftover::KeptUnmarked;
    }
  }
  // Nobody holds it. Its process still running here may be a release that took no lock; a process id
  // is reused in the end, so that only lasts for a while.
  if (old || !MayBeItsMaker(pid, path)) return Leftover::Dead;
  lock.Release();
  return Leftover::KeptForItsProcess;
}

int MoveNoReplace(const std::string& from, const std::string& to) noexcept { return RenameFolderNoReplace(from, to); }

std::string ClaimLeftover(const std::string& path, const std::string& stem, HeldLock& lock) noexcept {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned long> counter{0};
  try {
    // One without a mark is marked first: held by this run, under whatever name it goes.
    if (!lock.Held()) {
      const zStatus held = lock.Hold(path);
      if (held != zOK) {
        errno = held == zERROR_UNAVAILABLE ? EAGAIN : lock.Error() != 0 ? lock.Error() : ENOENT;
        return {};
      }
    }
    unsigned long long seed = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(ProcessId()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + counter.fetch_add(1);
      std::string claimed = stem;
      for (int i = 0; i < 6; ++i) claimed += kLetters[(seed >> (8 + 7 * i)) % (sizeof kLetters - 1)];
      const int error = RenameFolderNoReplace(path, claimed);
      if (error == EEXIST) continue;
      if (error != 0) {
        errno = error;
        return {};
      }
      // The folder renamed must be the one judged, whose hold this run has: anything that took its
      // name meanwhile goes back.
      if (lock.Holds(claimed)) return claimed;
      RenameFolderNoReplace(claimed, path);
      errno = ENOENT;
      return {};
    }
    errno = EEXIST;
  } catch (...) {
    errno = ENOMEM;
  }
  return {};
}

} // namespace zApi
