#include "ScratchFolder.h"

#include <Tl/Exception.h>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <zApi/zWholeFile.h>

namespace fs = std::filesystem;

namespace TlZykUtil {

namespace {

constexpr const char* kOrigin = "TlZykUtil_Untar_ZykApp";

// Unpacked trees may hold read-only folders; they are opened up so that the tree can go.
void MakeRemovable(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  }
}

} // namespace

ScratchFolder::ScratchFolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  zApi::ScratchFolder made(base.string(), "TlZykUtil-unpacking-");
  if (!made.Created()) TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create a folder for unpacking");
  path_ = made.Release();
  slot_ = zApi::RegisterScratch(path_, true); // gone also when a signal ends the run
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  MakeRemovable(path_);
  fs::remove_all(path_, ec);
  zApi::UnregisterScratch(slot_);
}

std::string ScratchFolder::NewFolder(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    TL_THROW_TEXT(zERROR_PARAMETER, kOrigin, "Invalid package folder name: " + name);
  const fs::path folder = fs::path(path_) / std::to_string(++next_) / name;
  std::error_code ec;
  if (!fs::create_directories(folder, ec) || ec)
    TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create folder " + folder.string());
  return folder.string();
}

} // namespace TlZykUtil
