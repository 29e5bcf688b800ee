#include <zApi/zLock.h>

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

bool SameFile(int fd, const std::string& path) noexcept {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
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
  // The mark goes before the lock: a run that looks meanwhile finds an unmarked folder, whose process
  // still runs.
  if (!marker_.empty()) ::unlink(marker_.c_str());
  marker_.clear();
  ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

namespace {

// Opens a file to hold it: for writing where this process may (a share's lock wants that), else
// read-only. O_NONBLOCK: a FIFO put in place of a temporary must not stop the run that looks at it.
int OpenToHold(const std::string& path, int create, mode_t mode) noexcept {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | create;
  int fd = ::open(path.c_str(), O_RDWR | flags, mode);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY || errno == EISDIR))
    fd = ::open(path.c_str(), O_RDONLY | (flags & ~O_CREAT));
  return fd;
}

bool IsFolder(const std::string& path) noexcept {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The lock file that marks a held folder; empty when there is no memory for the name.
std::string MarkOf(const std::string& folder) noexcept {
  try {
    return folder + "/" + HeldLock::kFolderMark;
  } catch (...) {
    return {};
  }
}

} // namespace

zStatus HeldLock::Take(int fd, const std::string& named) noexcept {
  if (!TryExclusive(fd)) {
    error_ = errno;
    ::close(fd);
    return error_ == EWOULDBLOCK ? zERROR_UNAVAILABLE : zERROR_IO;
  }
  // Whoever held it before may have removed it and let go: what is held must be what the name names.
  if (!SameFile(fd, named)) {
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
  return Take(fd, path);
}

zStatus HeldLock::Hold(const std::string& path) noexcept {
  Restart();
  const bool folder = IsFolder(path);
  std::string mark = folder ? MarkOf(path) : std::string();
  const std::string& lockPath = folder ? mark : path;
  if (lockPath.empty()) {
    error_ = ENOMEM;
    return zERROR_MEMORY;
  }
  const int fd = OpenToHold(lockPath, folder ? O_CREAT : 0, 0600);
  if (fd < 0) {
    error_ = errno;
    return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
  }
  if (const zStatus taken = Take(fd, lockPath); taken != zOK) return taken;
  if (folder && !IsFolder(path)) { // replaced meanwhile
    Release();
    return zERROR_UNAVAILABLE;
  }
  if (folder) marker_ = std::move(mark);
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
  std::string lockPath = MarkOf(path);
  if (lockPath.empty()) {
    error_ = ENOMEM;
    return zERROR_MEMORY;
  }
  const int fd = OpenToHold(lockPath, 0, 0);
  if (fd < 0) {
    if (errno == ENOENT) return IsFolder(path) ? zOK : zERROR_NOT_FOUND; // unmarked, or gone
    error_ = errno;
    return zERROR_IO;
  }
  if (const zStatus taken = Take(fd, lockPath); taken != zOK) return taken;
  marker_ = std::move(lockPath);
  return zOK;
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
  else if (errno == EEXIST) fd = OpenToHold(path, 0, 0);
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
