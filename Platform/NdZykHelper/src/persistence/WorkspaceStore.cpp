/*
 * Maps slash-separated item names onto files under one root folder and refuses any name that would
 * lead outside it. IsConfinedName checks the spelling, and Resolve canonicalises root and name and
 * checks that the result stays under the root. Exists, Read, List and Remove each go through
 * Resolve before touching the disk. WorkspaceStore builds the store for the workspace folder,
 * taken from the environment or a fixed default.
 */
#include <NdZykHelper/WorkspaceStore.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <zApi/zFolderList.h>
#include <zApi/zPath.h>
#include <zApi/zProgram.h>
#include <zApi/zSystemPath.h>

namespace Nd::ZykHelper {

namespace fs = std::filesystem;

bool IsConfinedName(const std::string& name) {
  // Absolute names, names ending in a slash, names over 1024 characters, and names holding
  // backslashes, NUL or colons are refused, so '/' is the only separator that can appear.
  if (name.empty() || name.size() > 1024 || name.front() == '/' || name.back() == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos || name.find(':') != std::string::npos)
    return false;
  size_t start = 0;
  // start <= size lets the final segment be checked; e.g. "a//b" fails on its empty middle part,
  // "a/../b" fails on "..", and "a/b" passes.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

fs::path FolderStore::Resolve(const std::string& name) const {
  if (!IsConfinedName(name)) return {};
  std::error_code error;
  // weakly_canonical resolves links in the parts that exist, so the prefix test below compares
  // real locations.
  const fs::path root = fs::weakly_canonical(root_, error);
  if (error) return {};
  fs::path relative;
  try {
    relative = zApi::SystemPath(name);
  } catch (const std::exception&) {
    return {}; // not UTF-8: no item's name
  }
  const fs::path file = fs::weakly_canonical(root / relative, error);
  if (error) return {};
  // A link inside the folder must not lead out of it.
  const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  // Every component of the root must match the start of the file's path; root "/w" and file
  // "/w2/x" differ in a component and are refused.
  if (rootEnd != root.end()) return {};
  return file;
}

bool FolderStore::Exists(const std::string& name) const {
  const fs::path file = Resolve(name);
  std::error_code error;
  return !file.empty() && fs::is_regular_file(file, error);
}

zStatus FolderStore::Read(const std::string& name, std::vector<uint8_t>& bytes) const {
  bytes.clear();
  // bytes is cleared first, so a missing item leaves it empty.
  if (!Exists(name)) return zERROR_NOT_FOUND;
  std::ifstream in(Resolve(name), std::ios::binary);
  if (!in) return zERROR_NOT_FOUND;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.bad() ? zERROR_IO : zOK;
}

std::vector<std::string> FolderStore::List(const std::string& folder) const {
  std::vector<std::string> names;
  const fs::path dir = Resolve(folder);
  std::error_code error;
  if (dir.empty() || !fs::is_directory(dir, error)) return names;
  // Through the platform's listing, which reaches paths past 260 characters (MinGW's iterators do not).
  std::vector<zApi::FolderEntry> entries;
  if (zApi::ListFolder(zApi::PathText(dir), entries) != zOK) return names;
  // Only names that load are offered: a link leading out of the folder is not one.
  for (const zApi::FolderEntry& entry : entries) {
    const bool fileOrLink =
        entry.kind == zApi::FolderEntry::Kind::File || entry.kind == zApi::FolderEntry::Kind::Link;
    // Exists requires a regular file, so a link to a folder is also left out; names are returned
    // without the folder part.
    if (fileOrLink && Exists(folder + "/" + entry.name)) names.push_back(entry.name);
  }
  // Sorted so the names come back in the same order whatever order the platform lists them in.
  std::sort(names.begin(), names.end());
  return names;
}

zStatus FolderStore::Remove(const std::string& name) {
  if (!Exists(name)) return zERROR_NOT_FOUND;
  std::error_code error;
  // remove returning false means nothing was removed, which counts as an I/O failure just as an
  // error code does.
  return fs::remove(Resolve(name), error) && !error ? zOK : zERROR_IO;
}

FolderStore WorkspaceStore() {
  // The environment variable takes precedence; the default path is converted to native form only
  // when the variable is unset or empty.
  std::string root = zApi::EnvironmentText("TLPRYX_WORKSPACE");
  if (root.empty()) {
    char native[4096];
    if (zPath_ToNative("C:/TlPryx/Workspace", native, sizeof native) != zOK) return FolderStore(fs::path());
    root = native;
  }
  try {
    // A root that is not UTF-8 gives a store with an empty root rather than an exception.
    return FolderStore(zApi::SystemPath(root));
  } catch (const std::exception&) {
    return FolderStore(fs::path());
  }
}

} // namespace Nd::ZykHelper
