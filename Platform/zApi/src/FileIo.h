// Descriptor helpers behind the file functions: an owning descriptor, whole writes and reads.
#pragma once
#include <string>
#include <utility>

#include <zApi/zDefs.h>

namespace zapi {

class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int Get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Closes now and answers whether the close succeeded.
  zStatus Close() noexcept;

private:
  int fd_ = -1;
};

// Status for an errno value: a missing file is zERROR_NOT_FOUND, memory zERROR_MEMORY, the rest zERROR_IO.
zStatus ErrnoStatus(int error) noexcept;

// open() of a native path, never inherited by child processes; -1 and errno on failure.
int OpenFile(const std::string& path, int flags, int mode) noexcept;

zStatus WriteAll(int fd, const void* data, zSize size) noexcept;
// Reads until `size` bytes or the end of the file; `done` receives the count.
zStatus ReadUpTo(int fd, void* data, zSize size, zSize* done) noexcept;

} // namespace zapi
