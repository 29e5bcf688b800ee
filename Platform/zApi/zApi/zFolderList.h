// The entries of a folder, for walks that must reach every path the system takes: MinGW's
// std::filesystem directory iterators stop at 260 characters (MAX_PATH), the system's own listing
// does not.
#pragma once
#include <string>
#include <vector>

#include <zApi/zDefs.h>

namespace zApi {

struct FolderEntry {
  enum class Kind { File, Folder, Link, Other };
  std::string name; // UTF-8
  Kind kind = Kind::Other;
};

// The entries of `folder` (UTF-8, absolute or relative), without "." and "..", in the system's order;
// a link is a Link, never followed. zOK; zERROR_NOT_FOUND when there is no such folder; zERROR_IO with
// errno for any other failure.
zAPI zStatus ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);

} // namespace zApi
