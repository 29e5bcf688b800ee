// The table of scratch paths removed when the console asks the process to end (Ctrl-C, Ctrl-Break,
// closing the console window: SetConsoleCtrlHandler), and the removal of a folder tree. The handler
// runs on a thread of its own, so it may use the file API; the table is fixed slots and atomics all
// the same, as it is filled while the handler may run.
#include <zApi/zWholeFile.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>
#include <windows.h>
#include <aclapi.h>

#include "WinText.h"

namespace zApi {
namespace {

constexpr int kSlots = 64;
constexpr size_t kPathMax = 4096;
constexpr int kFree = 0, kFilling = 1, kLive = 2;

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  char path[kPathMax] = {};
};
Slot g_slots[kSlots];
std::once_flag g_installed;

// Removes everything below `folder`, one pass over what is there, whatever it is; depth-limited. Links
// and junctions are removed, never followed.
void EmptyFolder(const std::wstring& folder, int depth) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && depth < 64) EmptyFolder(path, depth + 1);
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// The path in the form the system takes literally ("\\?\C:\..."): a name that ends in a dot or a
// space, or that names a device, is then the file of that name, which can be removed.
std::wstring Literal(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (path.size() > 2 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
  if (path.size() > 2 && path.compare(0, 2, L"\\\\") == 0 && path[2] != L'?' && path[2] != L'.')
    return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

bool RemoveTreeAt(const char* path) noexcept {
  try {
    const std::wstring wide = Literal(zapi::win::WidePath(path));
    if (wide.empty()) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND ||
                                                      GetLastError() == ERROR_PATH_NOT_FOUND;
    if (attributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(wide.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(wide.c_str()) != 0;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) EmptyFolder(wide, 0);
    return RemoveDirectoryW(wide.c_str()) != 0;
  } catch (...) {
    return false;
  }
}

void RemoveAllScratch() noexcept {
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) != kLive) continue;
    RemoveTreeAt(slot.path);
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
  case CTRL_CLOSE_EVENT:
  case CTRL_LOGOFF_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    RemoveAllScratch();
    break;
  default:
    break;
  }
  return FALSE; // the next handler, and in the end the default one, still ends the process
}

void InstallHandler() noexcept { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

} // namespace

int RegisterScratch(const std::string& path, bool folder) noexcept {
  if (path.empty() || path.size() >= kPathMax) return -1;
  std::call_once(g_installed, InstallHandler);
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].folder = folder;
    g_slots[i].state.store(kLive, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterScratch(int slot) noexcept {
  if (slot >= 0 && slot < kSlots) g_slots[slot].state.store(kFree, std::memory_order_release);
}

bool RemoveTree(const std::string& path) noexcept { return !path.empty() && RemoveTreeAt(path.c_str()); }

namespace {

// Opens `path` without following a reparse point, to be removed through the handle (and a folder listed
// through it). Deletion is shared with nobody: while the handle is open, nobody renames or replaces
// what it names, so that paths through a folder held this way lead where they led when it was opened.
HANDLE OpenToRemove(const std::wstring& path) {
  constexpr DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL;
  constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE h = CreateFileW(path.c_str(), access | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, flags, nullptr);
  if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return h;
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool IsRealFolder(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  return GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes what the handle names (a link or junction itself, never what it points at); read-only
// entries lose that attribute first.
bool RemoveThrough(HANDLE h) {
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO gone{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
}

struct Counter {
  void (*progress)(void*, unsigned long);
  void* context;
  unsigned long removed;
  void Add() {
    if (progress) progress(context, ++removed);
  }
};

// Empties `folder`, which this process holds open as `h` (OpenToRemove), listed through that handle;
// depth-limited.
void EmptyHeldFolder(HANDLE h, const std::wstring& folder, int depth, Counter& counter) {
  alignas(8) unsigned char buffer[16384];
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
       GetFileInformationByHandleEx(h, kind, buffer, sizeof buffer); kind = FileIdBothDirectoryInfo) {
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        const std::wstring path = folder + L"\\" + name;
        const HANDLE child = OpenToRemove(path);
        if (child != INVALID_HANDLE_VALUE) {
          if (IsRealFolder(child) && depth < 64) EmptyHeldFolder(child, path, depth + 1, counter);
          if (RemoveThrough(child)) counter.Add();
          CloseHandle(child);
        }
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

// Whether the object `h` names is owned by this process's user, or by the owner it gives what it makes
// (an administrator's: the Administrators group).
bool OwnedByThisUser(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  bool ours = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
      DWORD size = 0;
      GetTokenInformation(token, kind, nullptr, 0, &size);
      std::vector<unsigned char> buffer(size);
      if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) continue;
      const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                         : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
      if (EqualSid(sid, owner)) ours = true;
    }
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return ours;
}

} // namespace

bool RemoveOwnFolder(const std::string& path, void (*progress)(void*, unsigned long), void* context) noexcept {
  try {
    const std::wstring wide = Literal(zapi::win::WidePath(path));
    if (wide.empty()) {
      errno = ENOENT;
      return false;
    }
    const HANDLE h = OpenToRemove(wide);
    if (h == INVALID_HANDLE_VALUE) {
      errno = zapi::win::ErrnoOf(GetLastError());
      return false;
    }
    int reason = 0;
    if (!IsRealFolder(h)) reason = ENOTDIR;
    else if (!OwnedByThisUser(h)) reason = EPERM;
    if (reason == 0) {
      Counter counter{progress, context, 0};
      EmptyHeldFolder(h, wide, 0, counter);
      if (RemoveThrough(h)) counter.Add();
      else reason = zapi::win::ErrnoOf(GetLastError());
    }
    CloseHandle(h);
    errno = reason;
    return reason == 0;
  } catch (...) {
    errno = ENOMEM;
    return false;
  }
}

// Folders cannot be flushed on Windows; MOVEFILE_WRITE_THROUGH made each move durable already.
zStatus SyncParentFolder(const std::string&) noexcept { return zOK; }

ScratchFolder::ScratchFolder(const std::string& parent, const std::string& prefix) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned long long> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Six characters as mkdtemp makes them: callers put their own marks in the prefix and read the
    // name back the same way on every system.
    unsigned long long mix = (GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32)) +
                             counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
    std::string path = parent + "/" + prefix;
    for (int i = 0; i < 6; ++i, mix /= 62) path += kChars[mix % 62];
    const std::wstring wide = zapi::win::WidePath(path);
    if (wide.empty()) {
      error_ = ENOENT;
      return;
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
      path_ = std::move(path);
      slot_ = RegisterScratch(path_, true);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      error_ = zapi::win::ErrnoOf(GetLastError());
      return;
    }
  }
  error_ = EEXIST;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  RemoveTreeAt(path_.c_str());
  UnregisterScratch(slot_);
}

std::string ScratchFolder::Release() noexcept {
  UnregisterScratch(slot_);
  slot_ = -1;
  return std::exchange(path_, std::string());
}

} // namespace zApi
