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
// a link or junction itself, never what it leads to. Null when it cannot be opened, with the system's
// reason in `error`.
OwnedHandle OpenEntry(HANDLE parent, const std::wstring& name, DWORD* error = nullptr) {
  UNICODE_STRING text{};
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, 0, parent, nullptr);
  constexpr ULONG options = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
  NTSTATUS status = 0;
  for (const ACCESS_MASK access : {kRemoval | FILE_LIST_DIRECTORY, kRemoval}) {
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    status = NtCreateFile(&handle, access, &attributes, &io, nullptr, 0, kShareAll, FILE_OPEN, options, nullptr, 0);
    if (status >= 0) return OwnedHandle(handle);
  }
  if (error) *error = RtlNtStatusToDosError(status);
  return OwnedHandle(nullptr);
}

// The 128-bit ids' classes and records, which the headers declare for Windows 8 and later only: this
// program runs on Windows 7 too, which refuses them, and the removal then takes the 64-bit ids.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
constexpr auto kFileIdExtdDirectoryInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(19);
constexpr auto kFileIdExtdDirectoryRestartInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(20);
struct FileIdInfo128 {
  ULONGLONG VolumeSerialNumber;
  FILE_ID_128 FileId;
};
struct FileIdExtdDirInfo {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime, EndOfFile, AllocationSize;
  ULONG FileAttributes;
  ULONG FileNameLength;
  ULONG EaSize;
  ULONG ReparsePointTag;
  FILE_ID_128 FileId;
  WCHAR FileName[1];
};

// A file's id: 128 bits where the file system has them (ReFS), else 64 in `low`.
struct FileKey {
  unsigned long long high = 0, low = 0;
  bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(const FILE_ID_128& id) {
  FileKey key;
  std::memcpy(&key.low, id.Identifier, 8);
  std::memcpy(&key.high, id.Identifier + 8, 8);
  return key;
}

struct EntryInfo {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  unsigned long long index = 0; // GetFileInformationByHandle's: 64 bits, cut short on ReFS
  FileKey id;                   // FILE_ID_INFO's, where the system answers it
  bool wide = false;
};

EntryInfo InfoOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return {};
  EntryInfo entry;
  entry.attributes = info.dwFileAttributes;
  entry.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  FileIdInfo128 id{};
  if (GetFileInformationByHandleEx(handle, kFileIdInfo, &id, sizeof id)) {
    entry.id = KeyOf(id.FileId);
    entry.wide = true;
  }
  return entry;
}

// Whether two opened files are one: by the widest id both have.
bool SameFile(const EntryInfo& a, const EntryInfo& b) {
  return a.wide && b.wide ? a.id == b.id : a.index == b.index;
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
  FileKey id;        // as the listing gives it; none (0) on file systems that list no ids
  bool wide = false; // the listing's 128-bit id (FILE_ID_EXTD_DIR_INFO)
};

// Whether the entry opened is the one listed. The listing's 128-bit ids are compared with FILE_ID_INFO's,
// which hold on ReFS (whose 64-bit file index is cut short); where the system lists only 64-bit ids
// (older systems, Wine), those are compared with the file index, or with a FILE_ID_INFO id that fits.
bool IsListed(const Listed& listed, const EntryInfo& opened) {
  if (listed.id == FileKey{}) return true;
  if (listed.wide) return opened.wide ? listed.id == opened.id : listed.id.high == 0 && listed.id.low == opened.index;
  return listed.id.low == opened.index || (opened.wide && opened.id.high == 0 && opened.id.low == listed.id.low);
}

// The entries of the open folder `folder`, read through its handle: with 128-bit ids where the
// system lists them, else with 64-bit ones.
std::vector<Listed> ListEntries(HANDLE folder) {
  std::vector<Listed> entries;
  std::vector<unsigned long long> buffer(8192); // 64 KiB, aligned as the records need
  const auto bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
  const auto keep = [&entries](std::wstring name, DWORD attributes, FileKey id, bool wide) {
    if (name != L"." && name != L"..") entries.push_back({std::move(name), attributes, id, wide});
  };
  FILE_INFO_BY_HANDLE_CLASS kind = kFileIdExtdDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer.data(), size)) {
    kind = kFileIdExtdDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FileIdExtdDirInfo*>(bytes + at);
      keep(std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t)), entry->FileAttributes,
           KeyOf(entry->FileId), true);
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  if (kind == kFileIdExtdDirectoryInfo || GetLastError() == ERROR_NO_MORE_FILES) return entries;
  kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer.data(), size)) {
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
      keep(std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t)), entry->FileAttributes,
           {0, static_cast<unsigned long long>(entry->FileId.QuadPart)}, false);
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  return entries;
}

// Counts what a removal takes away, for a caller that says how far it got, and keeps the first entry
// that could not be removed, and why.
struct Counter {
  void (*progress)(void*, unsigned long) = nullptr;
  void* context = nullptr;
  unsigned long removed = 0;
  int error = 0;
  std::string left;
  void Add() {
    ++removed;
    if (progress) progress(context, removed);
  }
};

// The reason for an entry whose id as opened is not its id as listed: swapped meanwhile, or on a file
// system whose ids do not stay (some SMB servers); ErrorText says so.
constexpr int kNotAsListed = EIDRM;

// Removes every entry below the open folder `top`, at any depth, each through a handle opened by its
// folder's handle, never recursing: the folders on the way down are kept in a list, their handles only
// for the last kRecent levels and every kAnchorStep-th (up to kAnchors of those); a folder whose handle
// was let go is opened again from the nearest one kept, each level checked to be the folder it was.
// A link or junction is removed, never followed, also one swapped in after the listing: an entry that
// is no longer what was listed is left to the next pass. A folder is read again until a pass removes
// nothing (at most 16 passes: entries that another program keeps making must not keep it going).
void EmptyFolder(HANDLE top, Counter& counter) {
  // At most kRecent + kAnchors handles of folders on the way down; a folder opened again is at most
  // kAnchorStep levels below one kept, as deep as kAnchorStep * kAnchors levels.
  constexpr size_t kRecent = 16, kAnchorStep = 16, kAnchors = 64;
  struct Level {
    std::wstring name; // in the level above
    EntryInfo info;
    OwnedHandle handle;
    std::vector<Listed> pending;
    size_t next = 0;
    bool removed = false;
    int pass = 0;
  };
  std::vector<Level> levels;
  const auto note = [&](const std::wstring& name, int error) {
    if (counter.error != 0) return;
    counter.error = error != 0 ? error : EIO;
    std::wstring path;
    for (size_t i = 1; i < levels.size(); ++i) path += levels[i].name + L"/";
    path += name;
    if (!path.empty() && path.back() == L'/') path.pop_back();
    counter.left = zapi::win::Utf8(path);
  };
  const auto kept = [&](size_t depth) {
    return depth + kRecent >= levels.size() || (depth % kAnchorStep == 0 && depth / kAnchorStep <= kAnchors);
  };
  // The handle of the level `depth`, opened again when it was let go; null when a level on the way is
  // no longer the folder it was.
  const auto handleOf = [&](size_t depth) -> HANDLE {
    if (depth == 0) return top;
    if (levels[depth].handle) return levels[depth].handle.get();
    size_t from = depth;
    while (from > 0 && !levels[from].handle) --from;
    HANDLE parent = from == 0 ? top : levels[from].handle.get();
    OwnedHandle passing; // a level on the way that is not kept
    for (size_t at = from + 1; at <= depth; ++at) {
      OwnedHandle opened = OpenEntry(parent, levels[at].name);
      if (!opened || !SameFile(InfoOf(opened.get()), levels[at].info)) return nullptr;
      parent = opened.get();
      if (kept(at) || at == depth) levels[at].handle = std::move(opened);
      else passing = std::move(opened);
    }
    return parent;
  };
  levels.push_back({L"", InfoOf(top), nullptr, ListEntries(top)});
  while (!levels.empty()) {
    const size_t depth = levels.size() - 1;
    const HANDLE folder = handleOf(depth);
    if (!folder) { // moved or replaced meanwhile: what is in it now is not this tree's
      const std::wstring name = levels[depth].name;
      levels.pop_back();
      note(name, ENOENT);
      continue;
    }
    Level& level = levels[depth];
    if (level.next == level.pending.size()) {
      if (level.removed && ++level.pass < 16) {
        level.pending = ListEntries(folder);
        level.next = 0;
        level.removed = false;
        continue;
      }
      if (depth == 0) return;
      // Done: the folder goes when its handle closes. What is left stays, and its folder with it (Wine
      // marks a full folder and keeps it).
      const bool empty = ListEntries(folder).empty();
      const bool gone = empty && MarkDeleted(folder);
      const int error = empty ? zapi::win::ErrnoOf(GetLastError()) : ENOTEMPTY;
      const std::wstring name = level.name;
      levels.pop_back();
      if (gone) {
        levels.back().removed = true;
        counter.Add();
      } else {
        note(name, error);
      }
      continue;
    }
    const Listed listed = level.pending[level.next++];
    DWORD refused = 0;
    OwnedHandle entry = OpenEntry(folder, listed.name, &refused);
    if (!entry) {
      if (refused != ERROR_FILE_NOT_FOUND && refused != ERROR_PATH_NOT_FOUND) note(listed.name, zapi::win::ErrnoOf(refused));
      continue;
    }
    const EntryInfo info = InfoOf(entry.get());
    if (info.attributes == INVALID_FILE_ATTRIBUTES) {
      note(listed.name, zapi::win::ErrnoOf(GetLastError()));
      continue;
    }
    // Not what was listed: swapped meanwhile (left to the next pass), or ids that do not stay.
    if (!IsListed(listed, info)) {
      note(listed.name, kNotAsListed);
      continue;
    }
    // Listed as a link but opened as what it leads to: a system that followed it anyway (Wine).
    if ((listed.attributes & ~info.attributes) & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (info.attributes & FILE_ATTRIBUTE_READONLY) ClearReadOnly(entry.get(), info.attributes);
    const bool link = (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((info.attributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
      std::vector<Listed> inside = ListEntries(entry.get());
      levels.push_back({listed.name, info, std::move(entry), std::move(inside)});
      if (levels.size() > kRecent + 1 && !kept(levels.size() - 1 - kRecent)) // out of the recent ones now
        levels[levels.size() - 1 - kRecent].handle.reset();
      continue;
    }
    if (MarkDeleted(entry.get())) {
      level.removed = true;
      counter.Add();
    } else {
      note(listed.name, zapi::win::ErrnoOf(GetLastError()));
    }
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

bool RemoveTreeAt(const char* path, Counter& counter) noexcept {
  try {
    const std::wstring wide = Literal(zapi::win::WidePath(path));
    if (wide.empty()) return false;
    constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE opened = CreateFileW(wide.c_str(), kRemoval | FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
      opened = CreateFileW(wide.c_str(), kRemoval, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
      counter.error = zapi::win::ErrnoOf(error);
      return false;
    }
    const OwnedHandle top(opened);
    const EntryInfo info = InfoOf(top.get());
    if (info.attributes == INVALID_FILE_ATTRIBUTES) {
      counter.error = zapi::win::ErrnoOf(GetLastError());
      return false;
    }
    const DWORD named = GetFileAttributesW(wide.c_str());
    if (named != INVALID_FILE_ATTRIBUTES && ((named & ~info.attributes) & FILE_ATTRIBUTE_REPARSE_POINT)) {
      counter.error = ELOOP; // a link, which this system follows (Wine)
      return false;
    }
    if (info.attributes & FILE_ATTRIBUTE_READONLY) ClearReadOnly(top.get(), info.attributes);
    if ((info.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(info.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      EmptyFolder(top.get(), counter);
      if (!ListEntries(top.get()).empty()) {
        if (counter.error == 0) counter.error = ENOTEMPTY;
        return false;
      }
    }
    if (MarkDeleted(top.get())) return true;
    if (counter.error == 0) counter.error = zapi::win::ErrnoOf(GetLastError());
    return false;
  } catch (...) {
    if (counter.error == 0) counter.error = ENOMEM;
    return false;
  }
}

bool RemoveTreeAt(const char* path) noexcept {
  Counter counter;
  return RemoveTreeAt(path, counter);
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

bool RemoveTree(const std::string& path, RemovalLeft& left) noexcept {
  Counter counter;
  const bool gone = !path.empty() && RemoveTreeAt(path.c_str(), counter);
  try {
    left.entry = gone ? std::string() : counter.left;
    left.error = gone ? 0 : counter.error != 0 ? counter.error : ENOENT;
  } catch (...) {
    left.error = ENOMEM;
  }
  return gone;
}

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

bool RemoveOwnFolder(const std::string& path, void (*progress)(void*, unsigned long), void* context,
                     RemovalLeft* left) noexcept {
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
      Counter counter;
      counter.progress = progress;
      counter.context = context;
      EmptyFolder(top.get(), counter);
      if (!ListEntries(top.get()).empty()) reason = ENOTEMPTY;
      else if (MarkDeleted(top.get())) counter.Add();
      else reason = zapi::win::ErrnoOf(GetLastError());
      // What stays is said: the first entry that could not be removed, or the folder itself.
      if (left) {
        left->entry = reason != 0 ? counter.left : std::string();
        left->error = reason == 0 ? 0 : counter.error != 0 ? counter.error : reason;
      }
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
