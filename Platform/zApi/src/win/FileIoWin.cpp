// The descriptor helpers over the C runtime's descriptors, opened through the wide-character API so
// that any UTF-8 path reaches the file system as it is; binary, never inherited.
#include "../FileIo.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <utility>

#include "WinText.h"

namespace zapi {

// Closes the descriptor held before taking the other's, which is left at -1 so its destructor
// closes nothing; moving into itself changes nothing.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() { Close(); }

// The member is -1 before _close runs, so a second Close, or the destructor after a failed one,
// does nothing.
zStatus Fd::Close() noexcept {
  if (fd_ < 0) return zOK;
  return ::_close(std::exchange(fd_, -1)) == 0 ? zOK : zERROR_IO;
}

int OpenFile(const std::string& path, int flags, int mode) noexcept {
  try {
    const std::wstring wide = win::WidePath(path);
    if (wide.empty()) {
      errno = ENOENT;
      return -1;
    }
    // Only the read and write permission bits of mode are passed on; binary mode and no
    // inheritance are added to every open.
    return ::_wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
  } catch (...) {
    errno = ENOMEM;
    return -1;
  }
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

zStatus WriteAll(int fd, const void* data, zSize size) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // _write takes an unsigned count and returns int, hence pieces of at most 1 GiB: 3 GiB goes
    // out in three calls, or more after short writes.
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int written = ::_write(fd, bytes, chunk);
    if (written < 0) return zERROR_IO;
    bytes += written;
    size -= static_cast<zSize>(written);
  }
  return zOK;
}

zStatus ReadUpTo(int fd, void* data, zSize size, zSize* done) noexcept {
  auto* bytes = static_cast<unsigned char*>(data);
  zSize total = 0;
  while (total < size) {
    const zSize left = size - total;
    const unsigned chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
    const int got = ::_read(fd, bytes + total, chunk);
    if (got < 0) {
      *done = total;
      return zERROR_IO;
    }
    // A read of 0 bytes is the end of the file; done holds the bytes read so far even when a read
    // fails.
    if (got == 0) break;
    total += static_cast<zSize>(got);
  }
  *done = total;
  return zOK;
}

} // namespace zapi
