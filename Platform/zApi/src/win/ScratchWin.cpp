// The table of scratch paths removed when the console asks the process to end (Ctrl-C, Ctrl-Break,
// closing the console window: SetConsoleCtrlHandler), and the removal of a folder tree. The handler
// runs on a thread of its own, so it may use the file API; the table is fixed slots and atomics all
// the same, as it is filled while the handler may run.
#include <zApi/zWholeFile.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>
#include <winternl.h>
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

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// What removal asks of an entry: its attributes (read, and the read-only one cleared), its deletion,
// and a folder's listing.
constexpr ACCESS_MASK kRemoval = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry `name` of the open folder `parent` by that handle (the system's openat), as it is:
// a link or junction itself, never what it leads to. Null when it cannot be opened.
OwnedHandle OpenEntry(HANDLE parent, const std::wstring& name) {
  UNICODE_STRING text{};
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, 0, parent, nullptr);
  constexpr ULONG options = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
  for (const ACCESS_MASK access : {kRemoval | FILE_LIST_DIRECTORY, kRemoval}) {
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    if (NtCreateFile(&handle, access, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN, options, nullptr, 0) >= 0)
      return OwnedHandle(handle);
  }
  return OwnedHandle(nullptr);
}

struct EntryInfo {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  unsigned long long id = 0;
};

EntryInfo InfoOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return {};
  return {info.dwFileAttributes, (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

void ClearReadOnly(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{}; // times of 0 stay as they are
  basic.FileAttributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

// Gone once its last handle closes.
bool MarkDeleted(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

struct Listed {
  std::wstring name;
  DWORD attributes;
  unsigned long long id;
};

// The entries of the open folder `folder`, read through its handle.
std::vector<Listed> ListEntries(HANDLE folder) {
  std::vector<Listed> entries;
  std::vector<unsigned long long> buffer(8192); // 64 KiB, aligned as the records need
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
    kind = FileIdBothDirectoryInfo;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..")
        entries.push_back({std::move(name), entry->FileAttributes, static_cast<unsigned long long>(entry->FileId.QuadPart)});
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  return entries;
}

// Counts what a removal takes away, for a caller that says how far it got.
struct Counter {
  void (*progress)(void*, unsigned long);
  void* context;
  unsigned long removed;
  void Add() {
    if (progress) progress(context, ++removed);
  }
};

// Removes every entry below the open folder `folder`, each through a handle opened by the folder's
// handle, until a pass removes nothing; depth-limited. A link or junction is removed, never followed,
// also one swapped in after the listing: an entry that is no longer what was listed is left to the
// next pass.
void EmptyFolder(HANDLE folder, int depth, Counter* counter = nullptr) {
  // Bounded: entries that another program keeps making (a swapper) must not keep the removal going.
  for (int pass = 0; pass < 16; ++pass) {
    bool removed = false;
    for (const Listed& listed : ListEntries(folder)) {
      const OwnedHandle entry = OpenEntry(folder, listed.name);
      if (!entry) continue;
      const EntryInfo info = InfoOf(entry.get());
      if (info.attributes == INVALID_FILE_ATTRIBUTES) continue;
      if (info.id != listed.id && listed.id != 0) continue;
      // Listed as a link but opened as what it leads to: a system that followed it anyway (Wine).
      if ((listed.attributes & ~info.attributes) & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (info.attributes & FILE_ATTRIBUTE_READONLY) ClearReadOnly(entry.get(), info.attributes);
      const bool link = (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if ((info.attributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
        if (depth < 64) EmptyFolder(entry.get(), depth + 1, counter);
        // What is left stays, and its folder with it (Wine marks a full folder and keeps it).
        if (!ListEntries(entry.get()).empty()) continue;
      }
      if (MarkDeleted(entry.get())) {
        removed = true;
        if (counter) counter->Add();
      }
    }
    if (!removed) return;
  }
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
    constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE opened = CreateFileW(wide.c_str(), kRemoval | FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
      opened = CreateFileW(wide.c_str(), kRemoval, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    const OwnedHandle top(opened);
    const EntryInfo info = InfoOf(top.get());
    if (info.attributes == INVALID_FILE_ATTRIBUTES) return false;
    const DWORD named = GetFileAttributesW(wide.c_str());
    if (named != INVALID_FILE_ATTRIBUTES && ((named & ~info.attributes) & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    if (info.attributes & FILE_ATTRIBUTE_READONLY) ClearReadOnly(top.get(), info.attributes);
    if ((info.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(info.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      EmptyFolder(top.get(), 0);
      if (!ListEntries(top.get()).empty()) return false;
    }
    return MarkDeleted(top.get());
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

// The SID in a token's information of class `kind` (TokenUser, TokenOwner); empty when unknown.
std::vector<unsigned char> TokenSid(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const OwnedHandle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> data(size);
  if (size == 0 || !GetTokenInformation(token, kind, data.data(), size, &size)) return {};
  // TOKEN_USER and TOKEN_OWNER both begin with the SID's address.
  const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(data.data())->Owner;
  if (!sid || !IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

// Whether the object `handle` names belongs to this process's user: what this user makes is owned by
// the user, or, run as an administrator, by the token's owner.
bool HandleOwnedByThisUser(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  bool mine = false;
  for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    std::vector<unsigned char> sid = TokenSid(kind);
    if (!sid.empty() && owner && EqualSid(owner, sid.data())) mine = true;
  }
  LocalFree(descriptor);
  return mine;
}

} // namespace

bool OwnedByThisUser(const std::string& path) noexcept {
  try {
    const std::wstring wide = Literal(zapi::win::WidePath(path));
    if (wide.empty()) return false;
    const HANDLE opened = CreateFileW(wide.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const OwnedHandle file(opened);
    return HandleOwnedByThisUser(file.get());
  } catch (...) {
    return false;
  }
}

bool RemoveOwnFolder(const std::string& path, void (*progress)(void*, unsigned long), void* context) noexcept {
  try {
    const std::wstring wide = Literal(zapi::win::WidePath(path));
    if (wide.empty()) {
      errno = ENOENT;
      return false;
    }
    // Deletion shared with nobody: while it is held, nobody renames or replaces the folder judged.
    constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE opened = CreateFileW(wide.c_str(), kRemoval | FILE_LIST_DIRECTORY | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
      errno = zapi::win::ErrnoOf(GetLastError());
      return false;
    }
    const OwnedHandle top(opened);
    const EntryInfo info = InfoOf(top.get());
    int reason = 0;
    if (!(info.attributes & FILE_ATTRIBUTE_DIRECTORY) || (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        info.attributes == INVALID_FILE_ATTRIBUTES)
      reason = ENOTDIR;
    else if (!HandleOwnedByThisUser(top.get()))
      reason = EPERM;
    if (reason == 0) {
      Counter counter{progress, context, 0};
      EmptyFolder(top.get(), 0, &counter);
      if (!ListEntries(top.get()).empty()) reason = ENOTEMPTY;
      else if (MarkDeleted(top.get())) counter.Add();
      else reason = zapi::win::ErrnoOf(GetLastError());
    }
    errno = reason;
    return reason == 0;
  } catch (...) {
    errno = ENOMEM;
    return false;
  }
}

std::string TemporaryFolder(std::string& why) {
  // The system's own choice (GetTempPathW) stops at 260 characters: the same variables, read whole.
  const auto variable = [](const wchar_t* name) {
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    const DWORD length = value.empty() ? 0 : GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
  };
  std::wstring folder;
  std::string named;
  for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
    folder = variable(name);
    if (!folder.empty()) {
      named = zapi::win::Utf8(name) + "=" + zapi::win::Utf8(folder);
      break;
    }
  }
  if (folder.empty()) {
    folder.resize(MAX_PATH + 1);
    folder.resize(GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size())));
    named = "the Windows folder";
  }
  const DWORD full = folder.empty() ? 0 : GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  std::wstring absolute(full, L'\0');
  if (full == 0 || GetFullPathNameW(folder.c_str(), full, absolute.data(), nullptr) >= full) {
    why = "the folder for temporary files (" + named + ") cannot be used: " + ErrorText(zapi::win::ErrnoOf(GetLastError()));
    return {};
  }
  absolute.resize(full - 1);
  std::string text = zapi::win::Utf8(absolute);
  for (char& c : text)
    if (c == '\\') c = '/';
  while (text.size() > 3 && text.back() == '/') text.pop_back();
  const std::wstring checked = zapi::win::WidePath(text);
  const DWORD attributes = checked.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(checked.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    why = "the folder for temporary files (" + named + ") cannot be used: " + ErrorText(zapi::win::ErrnoOf(GetLastError()));
    return {};
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = "the folder for temporary files (" + named + ") is not a folder";
    return {};
  }
  return text;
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
