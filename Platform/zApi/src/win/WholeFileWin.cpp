// A WholeFile on Windows: the temporary file is flushed (FlushFileBuffers), closed, and moved over
// the target with MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), which returns once
// the move is on the disk. Windows cannot replace a file that is open without sharing its deletion,
// so the temporary file is always closed before it is moved.
#include <zApi/zWholeFile.h>
#include <zApi/zFileName.h>
#include <zApi/zSystemPath.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <system_error>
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
  const std::wstring source = zapi::win::WidePath(from), target = zapi::win::WidePath(to);
  if (source.empty() || target.empty()) return ENOENT;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(source.c_str(), target.c_str(), flags)) return 0;
  const DWORD error = GetLastError();
  // Windows answers "access denied" for a folder in the way, where rename names it.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return EISDIR;
  // "Access denied" also comes for a file another program holds open: asking for the right to remove
  // it tells the two apart.
  if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) && attributes != INVALID_FILE_ATTRIBUTES) {
    const HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_SHARING_VIOLATION) return EBUSY;
    } else {
      CloseHandle(probe);
    }
  }
  return zapi::win::ErrnoOf(error);
}

void Remove(const std::string& path) {
  const std::wstring wide = zapi::win::WidePath(path);
  if (!wide.empty()) DeleteFileW(wide.c_str());
}

// The file a chain of symbolic links at `path` leads to (`path` itself when it is no link); empty
// with `error` set for a loop or an unreadable link.
std::string FollowLinks(const std::string& path, int& error) {
  namespace fs = std::filesystem;
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    const std::wstring wide = zapi::win::WidePath(at);
    std::error_code ec;
    if (wide.empty() || !fs::is_symlink(fs::symlink_status(wide, ec))) return at;
    const fs::path link = fs::read_symlink(wide, ec);
    if (ec) {
      error = ec.category() == std::generic_category() ? ec.value() : zapi::win::ErrnoOf(ec.value());
      return {};
    }
    const std::string text = zapi::win::Utf8(link.wstring());
    at = link.is_absolute() ? text : FolderOf(at) + text;
  }
  error = ELOOP;
  return {};
}

// Why `path` may not be replaced by a file (0 when it may): only a regular file is, or nothing; a link
// itself where links are not followed.
int NotReplaceable(const std::string& path, bool throughLinks) {
  const size_t slash = path.find_last_of("/\\");
  if (zApi::IsReservedDeviceName(slash == std::string::npos ? path : path.substr(slash + 1))) return EINVAL;
  const std::wstring wide = zapi::win::WidePath(path);
  const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (!throughLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  return (attributes & FILE_ATTRIBUTE_DEVICE) ? EINVAL : 0;
}

struct FindHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~FindHandle() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

} // namespace

long ProcessId() noexcept { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRuns(long pid) noexcept {
  if (pid <= 0) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process we may not look at (another user's) still runs.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool runs = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

bool ProcessStartedAfter(long pid, const std::string& path) noexcept {
  if (pid <= 0) return false;
  try {
    const std::wstring wide = zapi::win::WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA made{};
    if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &made)) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return false;
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool known = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!known) return false;
    const auto ticks = [](const FILETIME& t) {
      return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // In steps of 100 ns; file times of 2 s on FAT: a margin of that.
    return ticks(created) > ticks(made.ftCreationTime) + 20000000ULL;
  } catch (...) {
    return false;
  }
}

// Windows has no such request: the caller keeps its helpers in a job that ends with it.
bool EndWithParent() noexcept { return true; }

int RemoveStaleTemporaries(const std::string& folder, std::vector<LeftoverNote>* notes) noexcept {
  int removed = 0;
  try {
    const std::wstring base = zapi::win::WidePath(folder.empty() ? "." : folder);
    if (base.empty()) return 0;
    WIN32_FIND_DATAW entry;
    FindHandle find;
    find.h = FindFirstFileW((base + L"\\*").c_str(), &entry);
    if (find.h == INVALID_HANDLE_VALUE) return 0;
    do {
      // Only files: a folder or link of that name is nobody's temporary file.
      if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      const long pid = TemporaryFileOwner(zapi::win::Utf8(entry.cFileName));
      if (pid == 0) continue;
      const std::string path = zapi::win::Utf8(base + L"\\" + entry.cFileName);
      HeldLock lock;
      const Leftover verdict = JudgeLeftover(path, pid, lock);
      if (verdict == Leftover::Dead && DeleteFileW((base + L"\\" + entry.cFileName).c_str())) ++removed;
      else if (verdict != Leftover::KeptForItsProcess) continue;
      if (notes) notes->push_back({path, pid, verdict == Leftover::Dead});
    } while (FindNextFileW(find.h, &entry));
  } catch (...) {
  }
  return removed;
}

WholeFile::~WholeFile() { Discard(); }

std::string ErrorText(int error) {
  if (error == EBUSY) return "another program holds the file";
  // A tree removal's entry that was not, as opened, the file its folder listed (ScratchWin.cpp).
  if (error == EIDRM) return "it is not the file its folder listed (its file id differs)";
  return std::strerror(error);
}

zStatus WholeFile::Fail(int error) noexcept {
  error_ = error;
  return zapi::ErrnoStatus(error);
}

zStatus WholeFile::Refuse(int error) noexcept {
  Fail(error);
  errno = error; // for callers that report errno
  return error == EINVAL ? zERROR_TYPE : zERROR_IO;
}

zStatus WholeFile::Open(const std::string& target, bool throughLinks) {
  static std::atomic<unsigned> counter{0};
  Discard();
  error_ = 0;
  replaces_ = false;
  int linkError = 0;
  // Moving over a link would replace the link and leave the file it leads to as it was.
  throughLinks_ = throughLinks;
  const std::string real = throughLinks ? FollowLinks(target, linkError) : target;
  if (real.empty()) return Fail(linkError ? linkError : ENOENT);
  const size_t slash = real.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Fail(EISDIR);
  try {
    // Moving over a device would put a file in its place, or write to the device.
    if (const int refusal = NotReplaceable(real, throughLinks)) return Refuse(refusal);
  } catch (...) {
    return Fail(ENOMEM);
  }
  const std::wstring wide = zapi::win::WidePath(real);
  const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
  replaces_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  target_ = real;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = FolderOf(real) + "." + name.substr(0, kNameKept) + ".unfinished-" +
                       std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = zapi::OpenFile(temp, _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      // Held before anything is written: a clean-up that came between the open and the hold has
      // taken the name, and the next one is tried.
      if (hold_.Hold(temp) != zOK) {
        const int error = hold_.Error();
        ::_close(fd);
        if (error != 0 && error != ENOENT) {
          Remove(temp);
          return Fail(error);
        }
        continue;
      }
      fd_ = fd;
      temp_ = std::move(temp);
      slot_ = RegisterScratch(temp_, false);
      // A leading dot hides nothing here: a run killed mid-write would leave a file users see. Shown
      // again before it takes the target's place.
      SetHidden(temp_, true);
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
      hold_.Release();
      UnregisterScratch(std::exchange(slot_, -1));
      return Fail(error);
    }
  }
  try {
    if (const int refusal = NotReplaceable(target, throughLinks_)) return Refuse(refusal);
    if (!SetHidden(temp_, false)) return Fail(zapi::win::ErrnoOf(GetLastError()));
    if (const int error = Move(temp_, target, replace)) return Fail(error);
  } catch (...) {
    return Fail(ENOMEM);
  }
  UnregisterScratch(std::exchange(slot_, -1));
  temp_.clear();
  hold_.Release();
  target_ = target;
  return zOK;
}

zStatus WholeFile::Discard() noexcept {
  int error = 0;
  if (fd_ >= 0 && ::_close(std::exchange(fd_, -1)) != 0) error = errno;
  if (!temp_.empty()) {
    try {
      const std::wstring wide = zapi::win::WidePath(temp_);
      if (!wide.empty() && !DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && error == 0)
        error = zapi::win::ErrnoOf(GetLastError());
    } catch (...) {
      if (error == 0) error = ENOMEM;
    }
  }
  temp_.clear();
  hold_.Release(); // the removal completes when the last handle goes
  UnregisterScratch(std::exchange(slot_, -1));
  return error != 0 ? Fail(error) : zOK;
}

} // namespace zApi
