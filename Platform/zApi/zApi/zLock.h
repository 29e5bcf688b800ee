// Locks that the system drops when the process holding them ends, however it ends (SIGKILL, a crash,
// a power cut of the machine that held a network share). Every process that reaches the same file sees
// them: another PID namespace on the same kernel, another user, on Windows another session. A process
// id tells none of this: in a container, or on another machine sharing the folder, it names nobody or
// somebody else.
//
// Two uses: a run marks the temporary files and folders it is writing as its own (Hold), so that a
// later run removes only those whose holder is gone; and a run that edits a file in place takes a lock
// file beside it (TryLockFile) so that a second run waits instead of losing one run's work.
//
// Network shares: NFS emulates these locks with byte-range locks, which want a file open for writing,
// and SMB enforces them on other descriptors' writes. So a lock is held on a file opened for writing
// where it can be (read-only where only that is allowed, which a local disk takes), never on a folder
// itself: a folder is held by a lock file inside it, removed when the hold ends. Windows holds a
// temporary by its own sharing rules instead, which shares keep too.
// Paths are native paths (see zPath_ToNative).
#pragma once
#ifdef __cplusplus
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <zApi/zDefs.h>

namespace zApi {

class zAPI HeldLock {
public:
  HeldLock() = default;
  HeldLock(HeldLock&& other) noexcept
      : handle_(std::exchange(other.handle_, kNone)), folder_(std::exchange(other.folder_, kNone)),
        error_(other.error_), holder_(std::move(other.holder_)) {}
  HeldLock& operator=(HeldLock&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, kNone);
      folder_ = std::exchange(other.folder_, kNone);
      error_ = other.error_;
      holder_ = std::move(other.holder_);
    }
    return *this;
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }

  // Marks `path`, an existing file or folder, as in use for as long as this object holds it: zOK;
  // zERROR_UNAVAILABLE when another holder (in this process or any other) has it, or when `path` no
  // longer names what was opened (it was removed or replaced meanwhile); another status with errno in
  // Error() when it cannot be opened. A file or folder held this way can still be written, renamed
  // and removed by its holder. A folder is marked by a lock file inside it (kFolderMark), which goes
  // when the hold ends. The hold follows the folder when it is renamed: a folder is published held,
  // and released once it is in its place, so that it is never unmarked while its run goes on.
  zStatus Hold(const std::string& path) noexcept;
  // Hold for a file this process has just made and opened for writing (`handle`, a descriptor), locked
  // through that descriptor so that its writes pass a share's enforced lock. Windows: Hold(path).
  zStatus HoldOpened(std::intptr_t handle, const std::string& path) noexcept;
  // For a run that finds another run's temporary: holds it like Hold when nobody does, but marks no
  // folder that bears no lock file (a folder of a release that took no locks, or one a moment after
  // its making): zOK then too, with nothing held (Held() false). A folder's lock file that nobody holds
  // is proof that its run is gone (HoldsMark()): a run holds it until it removes it.
  zStatus TakeOver(const std::string& path) noexcept;
  // Takes the lock file `path` (made when missing; it stays, as removing it would let two runs hold
  // two files of one name), without waiting: zOK, with a line about this process written into it;
  // zERROR_UNAVAILABLE when another run holds it, whose line Holder() then answers. A lock file made
  // here gets the permissions of `guarded` (the file or folder it guards; "" for the system's
  // default), so that everyone who may edit that may take it; one this process may only read is
  // locked read-only.
  zStatus TryLockFile(const std::string& path, const std::string& guarded = {}) noexcept;
  // The same, waiting for as long as another run holds it.
  zStatus LockFile(const std::string& path, const std::string& guarded = {}) noexcept;
  void Release() noexcept;
  // Ends the hold of a folder that its run leaves behind unfinished (what could not be removed): its
  // lock file stays, held by nobody, which shows the next run at once that the folder's run has ended.
  void Abandon() noexcept;

  bool Held() const noexcept { return handle_ != kNone; }
  // Whether the hold is by a folder's lock file.
  bool HoldsMark() const noexcept { return folder_ != kNone; }
  // Who holds the lock file, as its holder described itself ("process 12 on host"); "" when unknown.
  const std::string& Holder() const noexcept { return holder_; }
  int Error() const noexcept { return error_; }

  static constexpr const char* kFolderMark = ".in-use.lock";

private:
  void Restart() noexcept {
    Release();
    error_ = 0;
    holder_.clear();
  }
  zStatus LockFileImpl(const std::string& path, const std::string& guarded, bool wait) noexcept;
  zStatus Take(int fd, int at, const char* named) noexcept; // POSIX: locks `fd`, open on `named` in `at`
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone; // a descriptor, or a Windows handle
  std::intptr_t folder_ = kNone; // POSIX: the held folder, whose lock file goes on Release wherever it is
  int error_ = 0;
  std::string holder_;
};

// How this process describes itself in a lock file: "process <id> on <host name>".
zAPI std::string LockOwnerText();

// What a run makes of a temporary that another run left in a shared folder. A run of this release
// holds its temporaries: held, it is live; a folder whose lock file nobody holds is dead. Anything
// else nobody holds is dead unless its name's process runs on this host: a run of an older release,
// which took no lock, may still be writing it; it is kept until it is older than kUnheldKept (a
// process id is reused in the end).
enum class Leftover { Held, KeptForItsProcess, Dead, Gone };
inline constexpr std::chrono::hours kUnheldKept{24};
// `path` a temporary file or folder whose name carries the process id `pid` (0 when unknown). For
// Dead, `lock` holds it where it bore a lock, so that it is removed before another run may take it.
zAPI Leftover JudgeLeftover(const std::string& path, long pid, HeldLock& lock) noexcept;

} // namespace zApi
#endif
