#include <NdZykHelper/WorkspaceStore.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <zApi/zPath.h>

namespace Nd::ZykHelper {

namespace fs = std::filesystem;

bool IsConfinedName(const std::string& name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/' || name.back() == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos || name.find(':') != std::string::npos)
    return false;
  size_t start = 0;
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
  const fs::path root = fs::weakly_canonical(root_, error);
  if (error) return {};
  const fs::path file = fs::weakly_canonical(root / name, error);
  if (error) return {};
  // A link inside the folder must not lead out of it.
  const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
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
  // Only names that load are offered: a link leading out of the folder is not one.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(error) && Exists(folder + "/" + name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

zStatus FolderStore::Remove(const std::string& name) {
  if (!Exists(name)) return zERROR_NOT_FOUND;
  std::error_code error;
  return fs::remove(Resolve(name), error) && !error ? zOK : zERROR_IO;
}

FolderStore WorkspaceStore() {
  if (const char* root = std::getenv("TLPRYX_WORKSPACE"); root && *root) return FolderStore(root);
  char native[4096];
  if (zPath_ToNative("C:/TlPryx/Workspace", native, sizeof native) != zOK) return FolderStore(fs::path());
  return FolderStore(native);
}

} // namespace Nd::ZykHelper
