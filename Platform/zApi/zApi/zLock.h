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
        identity_{other.identity_[0], other.identity_[1]}, error_(other.error_), holder_(std::move(other.holder_)) {}
  HeldLock& operator=(HeldLock&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, kNone);
      folder_ = std::exchange(other.folder_, kNone);
      identity_[0] = other.identity_[0];
      identity_[1] = other.identity_[1];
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
  // Whether what this object holds is what `path` names now (not moved away, nor replaced).
  bool Holds(const std::string& path) const noexcept;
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
  // Windows: the volume and file index of what is held, read as it was taken (0 when unknown). Some
  // systems answer a handle's volume no more once its folder was renamed; what is held keeps both.
  std::uint64_t identity_[2] = {0, 0};
  int error_ = 0;
  std::string holder_;
};

// How this process describes itself in a lock file: "process <id> on <host name>".
zAPI std::string LockOwnerText();

// What a run makes of a temporary that another run left in a shared folder. A run of this release
// holds its temporaries from a moment after their making, and a folder's mark from the moment anyone
// can see it: held, it is live (Held); a folder whose mark nobody holds is dead (Dead). A folder that
// bears no mark, or (Windows) that nobody holds, is never judged while it is younger than
// kUnheldYoung (Young): its run may be a moment after its making. Older, it is dead when it is
// older than `unmarkedKept` (a run of an earlier release, which took no lock, or one that never came
// to hold it); before that a folder without a mark is kept (KeptUnmarked), one that nobody holds on
// Windows, and a file nobody holds, while its name's process may be its maker (KeptForItsProcess;
// never this process, nor one started after it was last written). A folder of another user's is
// only looked at (no lock taken, nothing made or removed in it): Held, Young, or Foreign.
enum class Leftover { Held, KeptForItsProcess, Dead, Gone, Young, KeptUnmarked, Foreign };
inline constexpr std::chrono::hours kUnheldKept{24};
inline constexpr std::chrono::seconds kUnheldYoung{30};
// `path` a temporary file or folder whose name carries the process id `pid` (0 when unknown). For
// Dead, `lock` holds it where it bore a lock, so that no other run takes it meanwhile.
zAPI Leftover JudgeLeftover(const std::string& path, long pid, HeldLock& lock,
                            std::chrono::seconds unmarkedKept = kUnheldKept) noexcept;
// Takes a folder judged Dead for this run before anything in it is removed: holds it (where `lock`
// does not yet), renames it in one step to `stem` and six letters or digits (a name nobody has), and
// judges it again there: it must be the folder held. Answers the new name; "" when it moved meanwhile
// (another run took it: errno ENOENT), another run holds it now (EAGAIN), or it cannot be renamed
// (errno). Nothing
// is ever removed where it was judged: a run that would follow it there finds it gone.
zAPI std::string ClaimLeftover(const std::string& path, const std::string& stem, HeldLock& lock) noexcept;
// Whether another run holds `path` (a file or a folder's mark), looked at without taking any lock
// that would stop its holder, and without making or removing anything.
zAPI bool HeldByAnother(const std::string& path) noexcept;

} // namespace zApi
#endif
