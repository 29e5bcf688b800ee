/*
 * Wraps POSIX descriptors for the file code. Fd owns one descriptor and closes it on destruction
 * or move-assignment. OpenFile adds close-on-exec, and ErrnoStatus maps errno to statuses.
 * WriteAll and ReadUpTo loop until the whole count is moved, retrying on EINTR.
 */
#include "FileIo.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace zapi {

// Closes what this object held before taking the other's descriptor. The other is left at -1, so
// its destructor does nothing. Self-assignment is skipped, since it would close the descriptor
// being kept.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() { Close(); }

zStatus Fd::Close() noexcept {
  if (fd_ < 0) return zOK;
  // No retry on EINTR: Linux releases the descriptor either way.
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? zOK : zERROR_IO;
}

int OpenFile(const std::string& path, int flags, int mode) noexcept {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

zStatus ErrnoStatus(int error) noexcept {
  switch (error) {
  case ENOENT:
    return zERROR_NOT_FOUND;
  case ENOMEM:
    return zERROR_MEMORY;
  default:
    return zERROR_IO;
  }
}

// Loops because write may accept fewer bytes than asked. A size of zero writes nothing and returns
// zOK.
zStatus WriteAll(int fd, const void* data, zSize size) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return zERROR_IO;
    }
    bytes += written;
    size -= static_cast<zSize>(written);
  }
  return zOK;
}

// A read of 0 means end of file and ends the loop with a short total. On an error, the bytes
// already read are still reported in done.
zStatus ReadUpTo(int fd, void* data, zSize size, zSize* done) noexcept {
  auto* bytes = static_cast<unsigned char*>(data);
  zSize total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd, bytes + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      *done = total;
      return zERROR_IO;
    }
    if (got == 0) break;
    total += static_cast<zSize>(got);
  }
  *done = total;
  return zOK;
}

} // namespace zapi
