// Windows: the final path of the base (GetFinalPathNameByHandleW on a handle opened with
// FILE_FLAG_BACKUP_SEMANTICS, so that folders open too), then each step that exists as its folder
// lists it (its attributes and the name the file system keeps, in one FindFirstFileExW), reparse
// points refused on the way: a step that is none leads where its folder's listing says. The C
// library's and std::filesystem's answers about links do not see Windows's links and junctions. Every
// call takes the long form ("\\?\"), as a plain path of 260 characters or more is "not found".
#include <zApi/zPathInside.h>

#include <cwchar>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <windows.h>
#include <zApi/zSystemPath.h>

#include "../NativePath.h"
#include "WinText.h"

namespace zApi {

namespace {

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct Search {
  HANDLE h;
  ~Search() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

// Where the system cannot give the final path of 260 characters or more (Wine stops at MAX_PATH): the
// name the volume keeps, after the drive of a drive path.
bool FinalPathOnDrive(HANDLE file, const std::wstring& path, std::wstring& final) {
  std::wstring_view given = path;
  if (given.substr(0, 4) == L"\\\\?\\") given.remove_prefix(4);
  if (given.size() < 3 || given[1] != L':' || (given[2] != L'\\' && given[2] != L'/')) return false;
  std::vector<unsigned long long> buffer(8192); // 64 KiB, aligned for the record
  if (!GetFileInformationByHandleEx(file, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof buffer[0])))
    return false;
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
  if (name.empty() || name[0] != L'\\') return false;
  final = std::wstring(given.substr(0, 2)) + std::wstring(name);
  return true;
}

// The path as the file system keeps it, without the "\\?\" that the system puts before it.
bool FinalPath(const std::wstring& path, std::wstring& final) {
  // The long form: a path of 260 characters or more is as real as a shorter one.
  const Handle file{CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return false;
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetFinalPathNameByHandleW(file.h, text.data(), static_cast<DWORD>(text.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return FinalPathOnDrive(file.h, path, final);
    if (size < text.size()) {
      text.resize(size);
      break;
    }
    text.resize(size);
  }
  if (text.compare(0, 8, L"\\\\?\\UNC\\") == 0) text = L"\\\\" + text.substr(8);
  else if (text.compare(0, 4, L"\\\\?\\") == 0) text.erase(0, 4);
  final = std::move(text);
  return true;
}

// Letter case aside, as the file system compares names.
bool StrictlyInside(const std::wstring& base, const std::wstring& path) {
  std::wstring prefix = base;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  return path.size() > prefix.size() &&
         CompareStringOrdinal(path.data(), static_cast<int>(prefix.size()), prefix.data(), static_cast<int>(prefix.size()),
                              TRUE) == CSTR_EQUAL;
}

// Where a walk down the steps of a relative path stands.
struct Walked {
  zStatus status = zOK;
  std::wstring current; // the real path so far
  bool existing = true;  // whether `current` exists (what lies below a missing step is not looked at)
};

} // namespace

// What a folder's listing says of the names in it, once many of them have been looked up: a name found
// there exactly as asked is the entry the system's own lookup finds (no other entry has that name, long
// or short), so it needs no lookup of its own. Any other name (another letter case, a short name, none)
// is still looked up by the system, which alone knows how its file system compares names. Under Wine a
// lookup costs as much as listing a dozen entries.
class FolderListing {
public:
  // Whether the listing answered for `name`; `found` then holds its entry.
  bool Find(const std::wstring& folder, const std::wstring& name, WIN32_FIND_DATAW& found) {
    if (!listed_ && ++lookups_ >= nextTry_) Try(folder);
    if (!listed_) return false;
    const auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    found.dwFileAttributes = it->second;
    name.copy(found.cFileName, name.size());
    found.cFileName[name.size()] = L'\0';
    return true;
  }

private:
  // Lists the folder unless it holds many more entries than were looked up so far; a larger folder is
  // tried again once twice as many were: listing never costs more than a few times the lookups.
  void Try(const std::wstring& folder) {
    const std::size_t cap = std::size_t{16} * lookups_;
    nextTry_ *= 2;
    WIN32_FIND_DATAW found{};
    const Search search{FindFirstFileExW(LongPath(folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, 0)};
    if (search.h == INVALID_HANDLE_VALUE) return;
    std::unordered_map<std::wstring, DWORD> entries;
    do {
      if (entries.size() >= cap) return;
      const std::size_t length = wcsnlen(found.cFileName, MAX_PATH);
      if (length < MAX_PATH) entries.emplace(std::wstring(found.cFileName, length), found.dwFileAttributes);
    } while (FindNextFileW(search.h, &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) return;
    entries_ = std::move(entries);
    listed_ = true;
  }

  std::size_t lookups_ = 0, nextTry_ = 32;
  bool listed_ = false;
  std::unordered_map<std::wstring, DWORD> entries_; // name -> attributes
};

struct PathsInside::State {
  std::string base;
  bool started = false;
  zStatus baseStatus = zOK;
  std::wstring realBase;
  std::unordered_map<std::string, Walked> folders;         // by the relative text that leads to them
  std::unordered_map<std::wstring, FolderListing> listings; // by the real path of the folder, '\\' ended

  // One step down from `at`.
  Walked Step(Walked at, std::string_view step) {
    if (at.status != zOK || step.empty() || step == ".") return at;
    // The system drops trailing dots and spaces, and reads ':' as a stream: the name would not be kept.
    // The listing would take "*?<>\"" for wildcards.
    if (step == ".." || step.back() == '.' || step.back() == ' ' || step.find_first_of(":*?<>\"") != std::string_view::npos)
      return {zERROR_PARAMETER, {}, false};
    const std::wstring name = win::Wide(step);
    if (name.empty()) return {zERROR_PARAMETER, {}, false};
    if (at.current.empty() || at.current.back() != L'\\') at.current += L'\\';
    const std::size_t folder = at.current.size();
    at.current += name;
    if (!at.existing) return at;
    WIN32_FIND_DATAW found{};
    if (!listings[at.current.substr(0, folder)].Find(at.current.substr(0, folder), name, found)) {
      const Search search{FindFirstFileExW(LongPath(at.current).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, 0)};
      if (search.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return {zERROR_PARAMETER, {}, false};
        at.existing = false;
        return at;
      }
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return {zERROR_PARAMETER, {}, false};
    at.current.resize(folder);
    at.current += found.cFileName; // as the file system keeps it: its letter case, the long name of a short one
    // Nothing lies below a file: the steps after it name what does not exist.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) at.existing = false;
    return at;
  }

  // The walk down all of `relative`; the folders on the way are walked once.
  Walked Walk(std::string_view relative) {
    const size_t last = relative.find_last_of("/\\");
    if (last == std::string_view::npos) return Step({zOK, realBase, true}, relative);
    const std::string folder(relative.substr(0, last));
    auto found = folders.find(folder);
    if (found == folders.end()) found = folders.emplace(folder, Walk(folder)).first;
    return Step(found->second, relative.substr(last + 1));
  }
};

PathsInside::PathsInside(std::string base) : state_(std::make_unique<State>()) { state_->base = std::move(base); }
PathsInside::~PathsInside() = default;

zStatus PathsInside::Resolve(const std::string& relative, std::string& real) noexcept {
  return zapi::Guard([&]() -> zStatus {
    State& s = *state_;
    if (!s.started) {
      s.started = true;
      const std::wstring wideBase = win::Wide(s.base);
      s.baseStatus = !wideBase.empty() && FinalPath(wideBase, s.realBase) ? zOK : zERROR_NOT_FOUND;
    }
    if (s.baseStatus != zOK) return s.baseStatus;
    const Walked walked = s.Walk(relative);
    if (walked.status != zOK) return walked.status;
    if (!StrictlyInside(s.realBase, walked.current)) return zERROR_PARAMETER;
    real = win::Utf8(walked.current);
    return zOK;
  });
}

zStatus PathInside(const std::string& base, const std::string& relative, std::string& real) noexcept {
  return zapi::Guard([&]() -> zStatus { return PathsInside(base).Resolve(relative, real); });
}

std::string PathLengthProblem(std::string_view path) {
  // The long form: "\\?\" before a drive path, "\\?\UNC\" in place of "\\" before a share.
  const std::wstring wide = win::Wide(path);
  const std::size_t prefix = wide.size() >= 2 && (wide[0] == L'\\' || wide[0] == L'/') && (wide[1] == L'\\' || wide[1] == L'/') ? 6 : 4;
  constexpr std::size_t kMaxLongPath = 32767;
  if (wide.size() + prefix > kMaxLongPath)
    return "a path longer than the " + std::to_string(kMaxLongPath - prefix) + " characters Windows takes (" +
           std::to_string(wide.size()) + " characters)";
  for (std::size_t start = 0; start < wide.size();) {
    std::size_t end = wide.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = wide.size();
    if (end - start > 255)
      return "a name longer than the 255 characters Windows takes in a name (" + std::to_string(end - start) +
             " characters)";
    start = end + 1;
  }
  return {};
}

} // namespace zApi
