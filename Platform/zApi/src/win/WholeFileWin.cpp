// A WholeFile on Windows: the temporary file is flushed (FlushFileBuffers), closed, and moved over
// the target with MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), which returns once
// the move is on the disk. Windows cannot replace a file that is open without sharing its deletion,
// so the temporary file is always closed before it is moved.
#include <zApi/zWholeFile.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <utility>
#include <windows.h>

#include "../FileIo.h"
#include "WinText.h"

namespace zApi {
namespace {

constexpr size_t kNameKept = 200;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int Move(const std::string& from, const std::string& to, bool replace) {
  const std::wstring source = zapi::win::Wide(from), target = zapi::win::Wide(to);
  if (source.empty() || target.empty()) return ENOENT;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(source.c_str(), target.c_str(), flags) ? 0 : zapi::win::ErrnoOf(GetLastError());
}

void Remove(const std::string& path) {
  const std::wstring wide = zapi::win::Wide(path);
  if (!wide.empty()) DeleteFileW(wide.c_str());
}

} // namespace

WholeFile::~WholeFile() { Discard(); }

zStatus WholeFile::Fail(int error) noexcept {
  error_ = error;
  return zapi::ErrnoStatus(error);
}

zStatus WholeFile::Open(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  Discard();
  error_ = 0;
  const size_t slash = target.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Fail(EISDIR);
  target_ = target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = FolderOf(target) + "." + name.substr(0, kNameKept) + ".unfinished-" +
                       std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = zapi::OpenFile(temp, _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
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
  if (zapi::WriteAll(fd_, data, size) != zOK) return Fail(errno ? errno : EIO);
  return zOK;
}

zStatus WholeFile::Commit() noexcept { return CommitAs(target_, true); }

zStatus WholeFile::CommitAs(const std::string& target, bool replace) noexcept {
  if (temp_.empty()) return zERROR_NOT_READY;
  if (fd_ >= 0) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) return Fail(zapi::win::ErrnoOf(GetLastError()));
    if (::_close(std::exchange(fd_, -1)) != 0) {
      const int error = errno;
      Remove(temp_);
      temp_.clear();
      UnregisterScratch(std::exchange(slot_, -1));
      return Fail(error);
    }
  }
  try {
    if (const int error = Move(temp_, target, replace)) return Fail(error);
  } catch (...) {
    return Fail(ENOMEM);
  }
  UnregisterScratch(std::exchange(slot_, -1));
  temp_.clear();
  target_ = target;
  return zOK;
}

zStatus WholeFile::Discard() noexcept {
  int error = 0;
  if (fd_ >= 0 && ::_close(std::exchange(fd_, -1)) != 0) error = errno;
  if (!temp_.empty()) {
    try {
      const std::wstring wide = zapi::win::Wide(temp_);
      if (!wide.empty() && !DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && error == 0)
        error = zapi::win::ErrnoOf(GetLastError());
    } catch (...) {
      if (error == 0) error = ENOMEM;
    }
  }
  temp_.clear();
  UnregisterScratch(std::exchange(slot_, -1));
  return error != 0 ? Fail(error) : zOK;
}

} // namespace zApi
