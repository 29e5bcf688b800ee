// Folders: existence, creation with parents, the program's folder and sorted file listings.
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <zApi/zArray.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>

#include "ArrayObjects.h"
#include "BoundedText.h"
#include "NativePath.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const noexcept { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "*" matches every name, "*<suffix>" (normally "*.ext") names ending in the suffix in any case.
bool ParsePattern(const char* pattern, std::string& suffix) {
  if (!pattern || pattern[0] != '*') return false;
  suffix = pattern + 1;
  return suffix.find_first_of("*?") == std::string::npos;
}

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
    // Create each missing folder from the top down.
    for (std::size_t pos = 1; pos <= native.size(); ++pos) {
      if (pos < native.size() && native[pos] != '/') continue;
      const std::string part = native.substr(0, pos);
      if (mkdir(part.c_str(), 0777) != 0) {
        if (errno != EEXIST) return zERROR_IO;
        if (!IsDirectory(part)) return zERROR_IO; // a file is in the way
      }
    }
    return zOK;
  });
}

zStatus zDirectory_Application(char* out, zSize capacity) {
  return zapi::Guard([&] {
    std::vector<char> buffer(4096);
    for (;;) {
      const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (length < 0) return zapi::Refuse(out, capacity, zERROR_UNAVAILABLE);
      if (static_cast<std::size_t>(length) < buffer.size()) {
        std::string exe(buffer.data(), static_cast<std::size_t>(length));
        // With its separator, as the platform gives it: removing the last component gives the folder
        // itself, one more its parent.
        return zapi::PutText(out, capacity, exe.substr(0, exe.rfind('/') + 1));
      }
      buffer.resize(buffer.size() * 2); // the link may have been cut: read again with more room
    }
  });
}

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
    DirHandle dir(opendir(native.c_str()));
    if (!dir) return errno == ENOENT || errno == ENOTDIR ? zERROR_NOT_FOUND : zERROR_IO;
    std::vector<std::string> found;
    errno = 0;
    while (dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (!EndsWithLower(name, suffix)) continue;
      struct stat info {};
      if (stat((native + '/' + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) found.push_back(name);
      errno = 0;
    }
    if (errno != 0) return zERROR_IO;
    std::sort(found.begin(), found.end());

    // Build every item first, so that a failure leaves the list as it was.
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
      const zString handle = item.release(); // the list owns it now
      zArrayList_Add(names, &handle);        // cannot fail: the room is reserved
    }
    return zOK;
  });
}
