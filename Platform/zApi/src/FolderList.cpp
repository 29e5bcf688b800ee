/*
 * Fills `entries` with the entries of one folder. Each entry is classified by its own status, not
 * its target's, so a link to a folder is Link. Iteration stops at the first error. Entries
 * gathered so far stay in the vector, and the result is zERROR_NOT_FOUND for a missing folder or
 * zERROR_IO otherwise, with errno set to the error.
 */
#include <zApi/zFolderList.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <zApi/zSystemPath.h>

#include "NativePath.h"

namespace zApi {

zStatus ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  return zapi::Guard([&] {
    namespace fs = std::filesystem;
    entries.clear();
    std::error_code error;
    for (auto it = fs::directory_iterator(SystemPath(folder), error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      const fs::file_status status = it->symlink_status(error);
      if (error) break;
      FolderEntry entry;
      entry.name = PathText(it->path().filename());
      entry.kind = fs::is_symlink(status)     ? FolderEntry::Kind::Link
                   : fs::is_directory(status) ? FolderEntry::Kind::Folder
                   : fs::is_regular_file(status) ? FolderEntry::Kind::File
                                                 : FolderEntry::Kind::Other;
      entries.push_back(std::move(entry));
    }
    if (!error) return zOK;
    errno = error.value();
    return error == std::errc::no_such_file_or_directory ? zERROR_NOT_FOUND : zERROR_IO;
  });
}

} // namespace zApi
