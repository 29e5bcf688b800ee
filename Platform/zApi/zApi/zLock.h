// Locks that the system drops when the process holding them ends, however it ends (SIGKILL, a crash,
// a power cut of the machine that held a network share). Every process that reaches the same file sees
// them: another PID namespace on the same kernel, another user, on Windows another session. A process
// id tells none of this: in a container, or on another machine sharing the folder, it names nobody or
// somebody else.
//
// Two uses: a run marks the temporary files and folders it is writing as its own (Hold), so that a
// later run removes only those whose holder is gone; and a run that edits a file in place takes a lock
// file beside it (TryLockFile) so that a second run waits instead of losing one run's work.
// Paths are native paths (see zPath_ToNative).
#pragma once
#ifdef __cplusplus
#include <cstdint>
#include <string>
#include <utility>
#include <zApi/zDefs.h>

namespace zApi {

class zAPI HeldLock {
public:
  HeldLock() = default;
  HeldLock(HeldLock&& other) noexcept
      : handle_(std::exchange(other.handle_, kNone)), error_(other.error_), holder_(std::move(other.holder_)) {}
  HeldLock& operator=(HeldLock&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, kNone);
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
  // and removed by its holder.
  zStatus Hold(const std::string& path) noexcept;
  // Takes the lock file `path` (made when missing; it stays, as removing it would let two runs hold
  // two files of one name), without waiting: zOK, with a line about this process written into it;
  // zERROR_UNAVAILABLE when another run holds it, whose line Holder() then answers.
  zStatus TryLockFile(const std::string& path) noexcept;
  void Release() noexcept;

  bool Held() const noexcept { return handle_ != kNone; }
  // Who holds the lock file, as its holder described itself ("process 12 on host"); "" when unknown.
  const std::string& Holder() const noexcept { return holder_; }
  int Error() const noexcept { return error_; }

private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone; // a descriptor, or a Windows handle
  int error_ = 0;
  std::string holder_;
};

// How this process describes itself in a lock file: "process <id> on <host name>".
zAPI std::string LockOwnerText();

} // namespace zApi
#endif
