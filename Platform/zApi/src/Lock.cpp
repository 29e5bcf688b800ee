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
  if (handle_ != kNone) ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

zStatus HeldLock::Hold(const std::string& path) noexcept {
  Release();
  error_ = 0;
  holder_.clear();
  // O_NONBLOCK: a FIFO put in place of a temporary must not stop the run that looks at it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    error_ = errno;
    return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
  }
  if (!TryExclusive(fd)) {
    error_ = errno;
    ::close(fd);
    return error_ == EWOULDBLOCK ? zERROR_UNAVAILABLE : zERROR_IO;
  }
  // Whoever held it before may have removed it and let go: what is held must be what the name names.
  if (!SameFile(fd, path)) {
    ::close(fd);
    return zERROR_UNAVAILABLE;
  }
  handle_ = fd;
  return zOK;
}

zStatus HeldLock::TryLockFile(const std::string& path) noexcept {
  Release();
  error_ = 0;
  holder_.clear();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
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
  if (!TryExclusive(fd)) {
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
    // Only a help for people: a lock whose line could not be written is held all the same.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, line.data(), line.size(), 0) < 0) error_ = errno;
  } catch (...) {
  }
  handle_ = fd;
  return zOK;
}

} // namespace zApi
