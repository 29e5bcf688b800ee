#include "FileIO.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zApi/zPath.h>

namespace ZykTopo {
namespace {

// An open descriptor, closed on every path out.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

} // namespace

std::string NativePath(const std::string& platformPath) {
  std::vector<char> buf(platformPath.size() + 4096);
  if (zPath_ToNative(platformPath.c_str(), buf.data(), buf.size()) != zOK) return {};
  return std::string(buf.data());
}

zStatus ReadWholeFile(const std::string& nativePath, size_t limit, std::string& contents, std::string& why) {
  Fd fd(::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    why = Errno("cannot open the file");
    return errno == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return zERROR_IO;
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    why = "the file is larger than the engine reads";
    return zERROR_BUFFER_SIZE;
  }
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = Errno("cannot read the file");
      return zERROR_IO;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > limit) {
      why = "the file is larger than the engine reads";
      return zERROR_BUFFER_SIZE;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  contents = std::move(data);
  return zOK;
}

std::string BaseName(const std::string& path) {
  // A base name is never longer than its path.
  std::vector<char> buf(path.size() + 1);
  return zPath_BaseName(path.c_str(), buf.data(), buf.size()) == zOK ? std::string(buf.data()) : std::string();
}

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return {};
  std::string ext = path.substr(dot + 1);
  for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return ext;
}

} // namespace ZykTopo
