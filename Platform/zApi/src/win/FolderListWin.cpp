// A folder's entries through FindFirstFileExW, in the long form where the path needs it.
#include <zApi/zFolderList.h>

#include <cerrno>
#include <memory>
#include <windows.h>

#include "../NativePath.h"
#include "WinText.h"

namespace zApi {

namespace {

// Deleter that lets `find` close the search handle on every return once the first entry is found.
struct FindCloser {
  void operator()(HANDLE find) const noexcept { FindClose(find); }
};

} // namespace

zStatus ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  return zapi::Guard([&] {
    // Cleared first, so a failed listing keeps no entries from an earlier call.
    entries.clear();
    const bool separated = !folder.empty() && zapi::IsSeparator(folder.back());
    const std::wstring query = win::WidePath(folder + (separated ? "*" : "\\*"));
    // An empty wide path means the text could not be converted, and that is reported as not found.
    if (query.empty()) return zERROR_NOT_FOUND;
    WIN32_FIND_DATAW found{};
    const HANDLE first = FindFirstFileExW(query.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return zOK; // not even "." and "..": an empty root
      errno = win::ErrnoOf(error);
      return errno == ENOENT ? zERROR_NOT_FOUND : zERROR_IO;
    }
    std::unique_ptr<void, FindCloser> find(first);
    do {
      const std::wstring_view name(found.cFileName);
      // In a do-while, `continue` still runs the FindNextFileW condition, so skipping "." and ".."
      // moves on.
      if (name == L"." || name == L"..") continue;
      FolderEntry entry;
      entry.name = win::Utf8(name);
      const DWORD attributes = found.dwFileAttributes;
      // Reparse points are checked first, so a junction to a folder is a Link, not a Folder.
      entry.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FolderEntry::Kind::Link
                   : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? FolderEntry::Kind::Folder
                   : (attributes & FILE_ATTRIBUTE_DEVICE)      ? FolderEntry::Kind::Other
                                                               : FolderEntry::Kind::File;
      entries.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &found));
    // Only ERROR_NO_MORE_FILES ends the loop cleanly; any other failure returns an I/O error and
    // leaves the entries gathered so far.
    if (GetLastError() != ERROR_NO_MORE_FILES) {
      errno = win::ErrnoOf(GetLastError());
      return zERROR_IO;
    }
    return zOK;
  });
}

} // namespace zApi
