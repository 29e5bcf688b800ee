#include <zApi/zLock.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <stdio.h> // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "LeftoverClaim.h"

namespace zApi {
namespace {

// flock, not fcntl: its locks belong to the open file, so that two holders in one process exclude
// each other too, and Linux passes them to NFS as whole-file locks.
bool TryExclusive(int fd) noexcept {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether `fd` is open on what `path` (in the folder `at`) names now.
bool SameFile(int fd, int at, const char* path) noexcept {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::fstatat(at, path, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The first line of a lock file, printable characters only, at most 200 of them.
std::string FirstLine(int fd) {
  char buffer[200];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  std::string line;
  for (ssize_t i = 0; i < n && buffer[i] != '\n'; ++i)
    line += static_cast<unsigned char>(buffer[i]) >= 0x20 && buffer[i] != 0x7f ? buffer[i] : '?';
  return line;
}

} // namespace

std::string LockOwnerText() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string text = "process " + std::to_string(static_cast<long>(::getpid()));
  if (host[0] != '\0') text += std::string(" on ") + host;
  return text;
}

void HeldLock::Release() noexcept {
  if (handle_ == kNone) return;
  // The mark goes before the lock: a run that looks meanwhile finds the folder unmarked. Through the
  // folder's descriptor, wherever the folder was moved to meanwhile, and only the file held: nothing
  // else of a folder is ever removed here.
  if (folder_ != kNone) {
    const int folder = static_cast<int>(std::exchange(folder_, kNone));
    if (SameFile(static_cast<int>(handle_), folder, kFolderMark)) ::unlinkat(folder, kFolderMark, 0);
    ::close(folder);
  }
  ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

void HeldLock::Abandon() noexcept {
  if (folder_ != kNone) {
    // A removal that got part of the way may have taken the lock file: made again, left unheld.
    const int folder = static_cast<int>(std::exchange(folder_, kNone));
    const int mark = ::openat(folder, kFolderMark, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (mark >= 0) ::close(mark);
    ::close(folder);
  }
  Release();
}

namespace {

// Opens a file (`path`, in the folder `at`) to hold it: for writing where this process may (a share's
// lock wants that), else read-only. O_NONBLOCK: a FIFO put in place of a temporary must not stop the
// run that looks at it.
int OpenToHold(int at, const char* path, int create, mode_t mode) noexcept {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | create;
  int fd = ::openat(at, path, O_RDWR | flags, mode);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY || errno == EISDIR))
    fd = ::openat(at, path, O_RDONLY | (flags & ~O_CREAT));
  return fd;
}

bool IsFolder(const std::string& path) noexcept {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder `path` opened to be held, never through a link; -1 with errno when it cannot be.
int OpenFolder(const std::string& path) noexcept {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether the open folder `dir` is still what `path` names (it was not replaced meanwhile).
bool StillNamed(int dir, const std::string& path) noexcept { return SameFile(dir, AT_FDCWD, path.c_str()); }

// Renames `from` to `to` in the folder `dir` unless `to` is there (EEXIST then).
int RenameNoReplaceAt(int dir, const char* from, const char* to) noexcept {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails just the same when the target exists.
  if (::linkat(dir, from, dir, to, 0) != 0) return errno;
  ::unlinkat(dir, from, 0);
  return 0;
}

// A new lock file in the folder `dir`, locked before it takes the mark's name: its descriptor, or -1
// with errno (EEXIST when a mark appeared meanwhile).
int PlaceHeldMark(int dir) noexcept {
  static std::atomic<unsigned> counter{0};
  char name[64];
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(name, sizeof name, "%s.new-%ld-%u", HeldLock::kFolderMark, static_cast<long>(::getpid()),
                  counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::openat(dir, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    int error = TryExclusive(fd) ? RenameNoReplaceAt(dir, name, HeldLock::kFolderMark) : errno;
    if (error == 0) return fd;
    ::unlinkat(dir, name, 0);
    ::close(fd);
    errno = error;
    return -1;
  }
  errno = EAGAIN;
  return -1;
}

} // namespace

bool HeldLock::Holds(const std::string& path) const noexcept {
  if (handle_ == kNone) return false;
  return folder_ != kNone ? StillNamed(static_cast<int>(folder_), path)
                          : SameFile(static_cast<int>(handle_), AT_FDCWD, path.c_str());
}

int RenameFolderNoReplace(const std::string& from, const std::string& to) noexcept {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: the name is taken by an empty folder first, which a rename
  // replaces in one step.
  if (::mkdir(to.c_str(), 0700) != 0) return errno;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  const int error = errno;
  ::rmdir(to.c_str());
  return error;
}

zStatus HeldLock::Take(int fd, int at, const char* named) noexcept {
  if (!TryExclusive(fd)) {
    error_ = errno;
    ::close(fd);
    return error_ == EWOULDBLOCK ? zERROR_UNAVAILABLE : zERROR_IO;
  }
  // Whoever held it before may have removed it and let go: what is held must be what the name names.
  if (!SameFile(fd, at, named)) {
    ::close(fd);
    return zERROR_UNAVAILABLE;
  }
  handle_ = fd;
  return zOK;
}

zStatus HeldLock::HoldOpened(std::intptr_t handle, const std::string& path) noexcept {
  Restart();
  // A second descriptor of the same open file: the lock then belongs to the writer's own writes.
  const int fd = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    error_ = errno;
    return zERROR_IO;
  }
  return Take(fd, AT_FDCWD, path.c_str());
}

zStatus HeldLock::Hold(const std::string& path) noexcept {
  Restart();
  if (!IsFolder(path)) {
    const int fd = OpenToHold(AT_FDCWD, path.c_str(), 0, 0600);
    if (fd < 0) {
      error_ = errno;
      return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
    }
    return Take(fd, AT_FDCWD, path.c_str());
  }
  // The lock file is made in the folder as opened, which the hold keeps open.
  const int dir = OpenFolder(path);
  if (dir < 0) {
    error_ = errno == ENOTDIR || errno == ELOOP ? ENOENT : errno; // replaced by something else: gone
    return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
  }
  for (int attempt = 0;; ++attempt) {
    // A mark there already: another holder's, or one whose holder is gone, which is taken over.
    int fd = OpenToHold(dir, kFolderMark, 0, 0);
    if (fd >= 0) {
      if (const zStatus taken = Take(fd, dir, kFolderMark); taken != zOK) {
        ::close(dir);
        return taken;
      }
      break;
    }
    if (errno != ENOENT || attempt == 100) {
      error_ = errno == ENOENT ? EEXIST : errno;
      ::close(dir);
      return zERROR_IO;
    }
    // None: made and locked under a name of its own, then put in place, so that no run ever sees
    // the mark while nobody holds it.
    fd = PlaceHeldMark(dir);
    if (fd >= 0) {
      handle_ = fd;
      break;
    }
    if (errno != EEXIST) {
      error_ = errno;
      ::close(dir);
      return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
    }
  }
  folder_ = dir;
  if (!StillNamed(dir, path)) { // replaced meanwhile
    Release();
    return zERROR_UNAVAILABLE;
  }
  return zOK;
}

zStatus HeldLock::TakeOver(const std::string& path) noexcept {
  if (!IsFolder(path)) {
    const zStatus status = Hold(path);
    if (status != zERROR_IO || error_ != EBADF) return status;
    // A file this process may only read, on a share that locks only what is open for writing: nobody
    // can tell whether its writer runs; taken as unmarked.
    error_ = 0;
    return zOK;
  }
  Restart();
  const int dir = OpenFolder(path);
  if (dir < 0) {
    error_ = errno == ENOTDIR || errno == ELOOP ? ENOENT : errno; // replaced by something else: gone
    return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
  }
  const int fd = OpenToHold(dir, kFolderMark, 0, 0);
  if (fd < 0) {
    const int reason = errno;
    const bool still = StillNamed(dir, path);
    ::close(dir);
    if (reason == ENOENT) return still ? zOK : zERROR_NOT_FOUND; // unmarked, or gone
    error_ = reason;
    return zERROR_IO;
  }
  if (const zStatus taken = Take(fd, dir, kFolderMark); taken != zOK) {
    ::close(dir);
    return taken;
  }
  folder_ = dir;
  return zOK;
}

bool HeldByAnother(const std::string& path) noexcept {
  int fd = -1;
  if (IsFolder(path)) {
    const int dir = OpenFolder(path);
    if (dir < 0) return false;
    fd = ::openat(dir, HeldLock::kFolderMark, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    ::close(dir);
  } else {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  }
  if (fd < 0) return false;
  // A shared lock, let go at once: it stops nobody but a holder that comes in that very moment.
  int taken;
  while ((taken = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
  }
  const bool held = taken != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

zStatus HeldLock::TryLockFile(const std::string& path, const std::string& guarded) noexcept {
  return LockFileImpl(path, guarded, false);
}

zStatus HeldLock::LockFile(const std::string& path, const std::string& guarded) noexcept {
  return LockFileImpl(path, guarded, true);
}

zStatus HeldLock::LockFileImpl(const std::string& path, const std::string& guarded, bool wait) noexcept {
  Restart();
  // Who may edit what the lock guards may take it: its permissions, not this process's umask.
  struct stat target {};
  const bool known = !guarded.empty() && ::stat(guarded.c_str(), &target) == 0;
  const mode_t mode = known ? static_cast<mode_t>(target.st_mode & 0666) : 0666;
  bool made = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd >= 0) made = true;
  else if (errno == EEXIST) fd = OpenToHold(AT_FDCWD, path.c_str(), 0, 0);
  if (fd < 0) {
    error_ = errno;
    return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = st.st_mode == 0 ? errno : EINVAL; // a device or FIFO is no lock file
    ::close(fd);
    return zERROR_IO;
  }
  if (made && known) {
    // The group of what it guards, where this process belongs to it; failing that, the folder's.
    if (st.st_gid != target.st_gid) (void)!::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    ::fchmod(fd, mode);
  }
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) break;
    if (errno == EINTR) continue;
    error_ = errno;
    if (error_ == EWOULDBLOCK) {
      try {
        holder_ = FirstLine(fd);
      } catch (...) {
      }
    }
    ::close(fd);
    return error_ == EWOULDBLOCK ? zERROR_UNAVAILABLE : zERROR_IO;
  }
  try {
    const std::string line = LockOwnerText() + "\n";
    // Only a help for people: a lock whose line could not be written (a file this process may only
    // read) is held all the same.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, line.data(), line.size(), 0) < 0) error_ = errno;
  } catch (...) {
  }
  handle_ = fd;
  return zOK;
}

} // namespace zApi
