// Folders through the wide-character API: existence, creation with parents, the program's folder
// (the module file of the process) and sorted file listings.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include <zApi/zArray.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>

#include "../ArrayObjects.h"
#include "../BoundedText.h"
#include "../NativePath.h"
#include "WinText.h"

namespace {

// Deleter for FindFirstFileExW handles, so the search is closed on every return from the listing.
// unique_ptr calls it for any non-null value, INVALID_HANDLE_VALUE included, which is why that
// value is released unclosed further down.
struct FindCloser {
  void operator()(HANDLE find) const noexcept { FindClose(find); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

bool IsDirectory(const std::string& path) {
  const std::wstring wide = zapi::win::WidePath(path);
  if (wide.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Only patterns of the form '*suffix' with no further wildcard: '*.txt' gives '.txt', a lone '*'
// gives an empty suffix that every name ends with, and 'a*' or '*.t?t' are refused.
bool ParsePattern(const char* pattern, std::string& suffix) {
  if (!pattern || pattern[0] != '*') return false;
  suffix = pattern + 1;
  return suffix.find_first_of("*?") == std::string::npos;
}

// Compares the name's last suffix.size() characters with the suffix through zStrCompareLower; a
// suffix longer than the name never matches.
bool EndsWithLower(const std::string& name, const std::string& suffix) {
  if (suffix.size() > name.size()) return false;
  return zStrCompareLower(name.c_str() + (name.size() - suffix.size()), suffix.c_str()) == 0;
}

} // namespace

zBool zDirectory_Exists(const char* path) {
  std::string native;
  return zapi::Guard([&] { return zapi::NativePath(path, native); }) == zOK && IsDirectory(native);
}

zStatus zDirectory_Create(const char* path) {
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    if (native.empty()) return zERROR_PARAMETER;
    // Create each missing folder from the top down; a drive ("C:") is there or not, never made.
    const std::size_t first = zapi::DrivePrefixLength(native) + 1;
    for (std::size_t pos = first; pos <= native.size(); ++pos) {
      if (pos < native.size() && native[pos] != '/') continue;
      const std::string part = native.substr(0, pos);
      // A doubled separator, as in 'a//b', yields a part ending in '/', which is no new folder to
      // make.
      if (part.empty() || part.back() == '/') continue;
      const std::wstring wide = zapi::win::WidePath(part);
      if (wide.empty()) return zERROR_PARAMETER;
      if (!CreateDirectoryW(wide.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        // errno as mkdir leaves it, for the caller's message.
        errno = zapi::win::ErrnoOf(error);
        // ERROR_ACCESS_DENIED is let through like ERROR_ALREADY_EXISTS: either way, whether a
        // folder now stands at that part decides, and only then does the loop go on to the next
        // level.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return zERROR_IO;
        if (!IsDirectory(part)) {
          errno = EEXIST; // a file is in the way
          return zERROR_IO;
        }
      }
    }
    return zOK;
  });
}

zStatus zDirectory_Application(char* out, zSize capacity) {
  return zapi::Guard([&] {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return zapi::Refuse(out, capacity, zERROR_UNAVAILABLE);
      // GetModuleFileNameW fills the whole buffer when the name does not fit, so only a shorter
      // result is complete.
      if (length < buffer.size()) {
        std::string exe = zapi::win::Utf8(std::wstring_view(buffer.data(), length));
        for (char& c : exe) {
          if (c == '\\') c = '/';
        }
        const std::size_t slash = exe.rfind('/');
        if (slash == std::string::npos) return zapi::Refuse(out, capacity, zERROR_UNAVAILABLE);
        // With its separator, as the platform gives it: removing the last component gives the folder
        // itself, one more its parent.
        return zapi::PutText(out, capacity, exe.substr(0, slash + 1));
      }
      buffer.resize(buffer.size() * 2); // cut: ask again with more room
    }
  });
}

// The list and the pattern are checked before any file system work, so a wrong list type or
// pattern leaves the list untouched.
zStatus zDirectory_ListFiles(const char* path, const char* pattern, zArrayList names) {
  if (!names) return zFAIL;
  if (zObject_Kind(names) != zKIND_ARRAYLIST) return zERROR_TYPE;
  const zType itemType = zArrayList_ItemType(names);
  if (itemType != zString_Type() && itemType != zObject_ItemType()) return zERROR_TYPE;
  std::string suffix;
  if (!ParsePattern(pattern, suffix)) return zERROR_PARAMETER;
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    if (!IsDirectory(native)) return zERROR_NOT_FOUND;
    const std::wstring query = zapi::win::WidePath(native + (native.back() == '/' ? "*" : "/*"));
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry{};
    FindHandle find(FindFirstFileExW(query.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    if (find.get() == INVALID_HANDLE_VALUE) {
      find.release();
      // ERROR_FILE_NOT_FOUND from the first search means nothing matched, which gives an empty
      // list rather than an error.
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return zERROR_IO;
    } else {
      do {
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        const std::string name = zapi::win::Utf8(entry.cFileName);
        if (!name.empty() && EndsWithLower(name, suffix)) found.push_back(name);
      } while (FindNextFileW(find.get(), &entry));
      // FindNextFileW ends the loop by failing; any cause but the end of the entries is an I/O
      // error.
      if (GetLastError() != ERROR_NO_MORE_FILES) return zERROR_IO;
    }
    // Byte order of the UTF-8 names, so in ASCII upper case sorts before lower case.
    std::sort(found.begin(), found.end());

    // Every string is made before the list is touched, and the list is reserved before it is
    // cleared: a failure in either leaves the caller's list as it was, and the ObjectPtr wrappers
    // free the strings already made.
    std::vector<zapi::ObjectPtr> made;
    made.reserve(found.size());
    for (const std::string& name : found) {
      zString item = nullptr;
      if (zStatus status = zString_Construct(&item, name.c_str(), nullptr); status != zOK) return status;
      made.emplace_back(item);
    }
    if (zStatus status = zArrayList_Reserve(names, made.size()); status != zOK) return status;
    zArrayList_Clear(names);
    for (zapi::ObjectPtr& item : made) {
      const zString handle = item.release();
      zArrayList_Add(names, &handle);
    }
    return zOK;
  });
}
