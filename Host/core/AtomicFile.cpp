#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "HostError.h"

namespace TlPryx {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// Owns a file descriptor; Close reports the result that the destructor would have to drop.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

private:
  int fd_;
};

// Removes the temporary file unless it was renamed.
class TempFile {
public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }
  void Keep() { path_.clear(); }

private:
  std::string path_;
};

} // namespace

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::string pattern = path.string() + ".tmp-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    throw HostError("cannot create a file beside " + Quoted(path.string()) + ": " + SystemReason(errno));
  Fd file(fd);
  TempFile temp(pattern);

  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw HostError("cannot write " + Quoted(path.string()) + ": " + SystemReason(errno));
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; outputs are ordinary files.
  if (::fchmod(file.Get(), 0644) != 0 || file.Close() != 0)
    throw HostError("cannot write " + Quoted(path.string()) + ": " + SystemReason(errno));
  if (std::rename(temp.Path().c_str(), path.c_str()) != 0)
    throw HostError("cannot rename the file written for " + Quoted(path.string()) + ": " + SystemReason(errno));
  temp.Keep();
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view text) {
  WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace TlPryx
