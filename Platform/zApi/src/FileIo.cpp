#include "FileIo.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace zapi {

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

WholeFileWriter::~WholeFileWriter() {
  if (!temp_.empty()) {
    fd_.Close();
    ::unlink(temp_.c_str());
  }
}

zStatus WholeFileWriter::Open(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  target_ = target;
  // A name of our own beside the target (same file system, so the rename is atomic); O_EXCL so that a
  // name left behind by a crashed writer is never written through.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = target + ".tmp-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = Fd(fd);
      temp_ = std::move(temp);
      return zOK;
    }
    if (errno != EEXIST) return ErrnoStatus(errno);
  }
  return zERROR_IO;
}

zStatus WholeFileWriter::Write(const void* data, zSize size) noexcept {
  if (!fd_) return zERROR_NOT_READY;
  return WriteAll(fd_.Get(), data, size);
}

zStatus WholeFileWriter::Commit() noexcept {
  if (!fd_) return zERROR_NOT_READY;
  if (::fsync(fd_.Get()) != 0) return zERROR_IO;
  if (fd_.Close() != zOK) return zERROR_IO;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return zERROR_IO;
  temp_.clear();
  return zOK;
}

} // namespace zapi
