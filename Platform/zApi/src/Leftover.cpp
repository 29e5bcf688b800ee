// What a run makes of another run's temporary, the same on every system.
#include <zApi/zLock.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

namespace zApi {

Leftover JudgeLeftover(const std::string& path, long pid, HeldLock& lock) noexcept {
  const zStatus status = lock.TakeOver(path);
  if (status == zERROR_UNAVAILABLE) return Leftover::Held;
  // What cannot be looked at (another user's) stays, as a held one does.
  if (status != zOK) return lock.Error() == 0 || lock.Error() == ENOENT ? Leftover::Gone : Leftover::Held;
  if (lock.HoldsMark()) return Leftover::Dead;
  // Nobody holds it. Its process still running here may be a release that took no lock; a process
  // id is reused in the end, so that only lasts for a while.
  if (pid <= 0 || !ProcessRuns(pid)) return Leftover::Dead;
  bool young = true; // what cannot be told is kept
  try {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(SystemPath(path), error);
    if (!error) young = std::filesystem::file_time_type::clock::now() - written < kUnheldKept;
  } catch (...) {
  }
  if (!young) return Leftover::Dead;
  lock.Release();
  return Leftover::KeptForItsProcess;
}

} // namespace zApi
