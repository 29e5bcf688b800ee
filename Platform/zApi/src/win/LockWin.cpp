// Locks on Windows. A lock file is locked with LockFileEx on a byte far past its text, so that the
// text stays readable by those who wait; a new one inherits its folder's access list, as what it
// guards did. A temporary is held by an open handle that shares writing and deletion but not reading
// with later opens: a second holder's open fails with a sharing violation while the first handle is
// open, and the system closes it when the process ends. Shares keep these sharing rules.
#include <zApi/zLock.h>

#include <cerrno>
#include <utility>
#include <windows.h>

#include "../LeftoverClaim.h"
#include "WinText.h"

namespace zApi {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD kLockOffsetHigh = 0x40000000; // 2^62: past any text the file holds

// The volume and the file index of what `h` opens: what stays of it when it is renamed.
bool Identify(HANDLE h, std::uint64_t (&identity)[2]) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  identity[0] = info.dwVolumeSerialNumber;
  identity[1] = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

} // namespace

std::string LockOwnerText() {
  std::string text = "process " + std::to_string(static_cast<long>(GetCurrentProcessId()));
  wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(host, &size) && size > 0) text += " on " + zapi::win::Utf8(std::wstring_view(host, size));
  return text;
}

void HeldLock::Release() noexcept {
  if (handle_ != kNone) CloseHandle(AsHandle(std::exchange(handle_, kNone)));
  identity_[0] = identity_[1] = 0;
}

// No folder bears a lock file here: what nobody holds is judged dead already.
void HeldLock::Abandon() noexcept { Release(); }

namespace {

// The wide path, empty (with ENOENT in `error`) when the text names nothing.
std::wstring WidePath(const std::string& path, int& error) {
  const std::wstring wide = zapi::win::WidePath(path);
  if (wide.empty()) error = ENOENT;
  return wide;
}

} // namespace

zStatus HeldLock::Hold(const std::string& path) noexcept {
  Restart();
  try {
    const std::wstring wide = WidePath(path, error_);
    if (wide.empty()) return zERROR_NOT_FOUND;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      error_ = zapi::win::ErrnoOf(GetLastError());
      return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD access = folder ? FILE_WRITE_DATA : FILE_READ_DATA;
    const DWORD share = FILE_SHARE_DELETE | (folder ? FILE_SHARE_READ : FILE_SHARE_WRITE);
    // Backup semantics open folders too; no reparse point is followed.
    const HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_SHARING_VIOLATION) return zERROR_UNAVAILABLE;
      error_ = zapi::win::ErrnoOf(error);
      return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    Identify(h, identity_);
    return zOK;
  } catch (...) {
    error_ = ENOMEM;
    return zERROR_MEMORY;
  }
}

bool HeldLock::Holds(const std::string& path) const noexcept {
  if (handle_ == kNone) return false;
  try {
    const std::wstring wide = zapi::win::WidePath(path);
    if (wide.empty()) return false;
    const HANDLE named = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    std::uint64_t held[2] = {identity_[0], identity_[1]}, now[2] = {0, 0};
    if (held[0] == 0 && held[1] == 0) Identify(AsHandle(handle_), held);
    const bool same = Identify(named, now) && held[0] == now[0] && held[1] == now[1];
    CloseHandle(named);
    return same;
  } catch (...) {
    return false;
  }
}

int RenameFolderNoReplace(const std::string& from, const std::string& to) noexcept {
  try {
    const std::wstring source = zapi::win::WidePath(from), target = zapi::win::WidePath(to);
    if (source.empty() || target.empty()) return ENOENT;
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : zapi::win::ErrnoOf(error);
  } catch (...) {
    return ENOMEM;
  }
}

// A hold is a handle that shares reading with nobody: one taken and let go at once meets it. (A holder
// that comes in that very moment is refused once, and tries again.)
bool HeldByAnother(const std::string& path) noexcept {
  HeldLock probe;
  return probe.Hold(path) == zERROR_UNAVAILABLE;
}

// The writer's handle shares reading with nobody's hold: the hold is by name, as any other.
zStatus HeldLock::HoldOpened(std::intptr_t, const std::string& path) noexcept { return Hold(path); }

// No folder bears a lock file here: taking one over is holding it.
zStatus HeldLock::TakeOver(const std::string& path) noexcept { return Hold(path); }

zStatus HeldLock::TryLockFile(const std::string& path, const std::string& guarded) noexcept {
  return LockFileImpl(path, guarded, false);
}

zStatus HeldLock::LockFile(const std::string& path, const std::string& guarded) noexcept {
  return LockFileImpl(path, guarded, true);
}

zStatus HeldLock::LockFileImpl(const std::string& path, const std::string&, bool wait) noexcept {
  Restart();
  try {
    const std::wstring wide = WidePath(path, error_);
    if (wide.empty()) return zERROR_NOT_FOUND;
    // Made hidden: a leading dot hides nothing here, and users need not see the runs' bookkeeping.
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags, nullptr);
    // One this user may only read is locked all the same.
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
      h = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error_ = zapi::win::ErrnoOf(GetLastError());
      return error_ == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      CloseHandle(h);
      error_ = EINVAL;
      return zERROR_IO;
    }
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const DWORD mode = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!LockFileEx(h, mode, 0, 1, 0, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
        char buffer[200];
        DWORD n = 0;
        if (ReadFile(h, buffer, sizeof buffer, &n, nullptr))
          for (DWORD i = 0; i < n && buffer[i] != '\n' && buffer[i] != '\r'; ++i)
            holder_ += static_cast<unsigned char>(buffer[i]) >= 0x20 && buffer[i] != 0x7f ? buffer[i] : '?';
        CloseHandle(h);
        return zERROR_UNAVAILABLE;
      }
      CloseHandle(h);
      error_ = zapi::win::ErrnoOf(error);
      return zERROR_IO;
    }
    const std::string line = LockOwnerText() + "\r\n";
    DWORD written = 0;
    // Only a help for people: a lock whose line could not be written is held all the same.
    if (SetEndOfFile(h)) WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    handle_ = reinterpret_cast<std::intptr_t>(h);
    Identify(h, identity_);
    return zOK;
  } catch (...) {
    error_ = ENOMEM;
    return zERROR_MEMORY;
  }
}

} // namespace zApi
