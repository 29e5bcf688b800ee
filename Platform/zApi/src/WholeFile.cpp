#include <zApi/zWholeFile.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "FileIo.h"

namespace zApi {
namespace {

// Longest part of the target's name kept in the temporary name: the whole stays within NAME_MAX.
constexpr size_t kNameKept = 200;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails just the same when the target exists.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

} // namespace

WholeFile::~WholeFile() { Discard(); }

zStatus WholeFile::Fail(int error) noexcept {
  error_ = error;
  return zapi::ErrnoStatus(error);
}

zStatus WholeFile::Open(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  Discard(); // a pending file of an earlier Open is abandoned
  error_ = 0;
  const size_t slash = target.find_last_of('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Fail(EISDIR);
  target_ = target;
  // O_EXCL: a name left behind by a crashed writer is never written through.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = FolderOf(target) + "." + name.substr(0, kNameKept) + ".unfinished-" +
                       std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      slot_ = RegisterScratch(temp_, false);
      return zOK;
    }
    if (errno != EEXIST) return Fail(errno);
  }
  return Fail(EEXIST);
}

zStatus WholeFile::Write(const void* data, zSize size) noexcept {
  if (fd_ < 0) return zERROR_NOT_READY;
  if (zapi::WriteAll(fd_, data, size) != zOK) return Fail(errno);
  return zOK;
}

zStatus WholeFile::Commit() noexcept { return CommitAs(target_, true); }

zStatus WholeFile::CommitAs(const std::string& target, bool replace) noexcept {
  if (temp_.empty()) return zERROR_NOT_READY;
  if (fd_ >= 0) {
    if (::fsync(fd_) != 0) return Fail(errno);
    if (::close(std::exchange(fd_, -1)) != 0) {
      // What was written may not have reached the disk: never published.
      const int error = errno;
      ::unlink(temp_.c_str());
      temp_.clear();
      UnregisterScratch(std::exchange(slot_, -1));
      return Fail(error);
    }
  }
  if (const int error = replace ? Rename(temp_, target) : RenameNoReplace(temp_, target)) return Fail(error);
  UnregisterScratch(std::exchange(slot_, -1));
  temp_.clear();
  target_ = target;
  // The rename itself must survive a power cut.
  if (SyncParentFolder(target) != zOK) return Fail(errno);
  return zOK;
}

zStatus WholeFile::Discard() noexcept {
  int error = 0;
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) error = errno;
  if (!temp_.empty() && ::unlink(temp_.c_str()) != 0 && errno != ENOENT && error == 0) error = errno;
  temp_.clear();
  UnregisterScratch(std::exchange(slot_, -1));
  return error != 0 ? Fail(error) : zOK;
}

} // namespace zApi
