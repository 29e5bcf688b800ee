#include "ScratchFolder.h"

#include <Tl/Exception.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "ArchiveExtended.h"
#include "Output.h"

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

constexpr std::string_view kPrefix = "TlZykUtil-unpacking-";

// The process that made an unpacking folder "TlZykUtil-unpacking-<pid>-XXXXXX"; 0 for other names.
long FolderOwner(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || name.size() - dash - 1 != 6) return 0;
  long pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  return ec == std::errc() && end == name.data() + dash ? pid : 0;
}

// What runs killed before they could clean up left: the folders no run holds, unless their process
// still runs here (an earlier release held none). Not by the process id alone: in another PID
// namespace, or on another machine, that names somebody else.
void RemoveStaleFolders(const fs::path& base) {
  std::error_code ec;
  std::vector<fs::path> named;
  for (auto it = fs::directory_iterator(base, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (FolderOwner(zApi::PathText(it->path().filename())) == 0) continue;
    std::error_code statusError;
    if (fs::is_directory(it->symlink_status(statusError))) named.push_back(it->path());
  }
  for (const fs::path& folder : named) {
    const std::string text = zApi::PathText(folder);
    const long pid = FolderOwner(zApi::PathText(folder.filename()));
    zApi::HeldLock hold;
    const zApi::Leftover verdict = zApi::JudgeLeftover(text, pid, hold);
    if (verdict == zApi::Leftover::KeptForItsProcess) SayLeftover(text, pid, false);
    if (verdict != zApi::Leftover::Dead) continue; // its run goes on, or it went meanwhile
    SayLeftover(text, pid, true);
    MakeRemovable(folder);
    zApi::RemoveTree(zApi::PathText(folder));
  }
}

} // namespace

ScratchFolder::ScratchFolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  if (!base.has_filename() && base.has_relative_path()) base = base.parent_path(); // Windows ends it with '\'
  RemoveStaleFolders(base);
  // UTF-8 with '/', as the platform layer takes names (string() would give Windows's code page).
  const std::u8string name = base.generic_u8string();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    zApi::ScratchFolder made(std::string(name.begin(), name.end()),
                             std::string(kPrefix) + std::to_string(zApi::ProcessId()) + "-");
    if (!made.Created()) TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create a folder for unpacking");
    // Held before anything goes in; one that another run's clean-up took meanwhile is given up.
    if (hold_.Hold(made.Path()) == zOK) path_ = made.Release();
    else if (hold_.Error() != 0 && hold_.Error() != ENOENT)
      TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not hold the folder for unpacking " + Shown(made.Path()) + ": " +
                                            std::strerror(hold_.Error()));
  }
  if (path_.empty()) TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create a folder for unpacking");
  slot_ = zApi::RegisterScratch(path_, true); // gone also when a signal ends the run
}

ScratchFolder::~ScratchFolder() {
  // The platform's removal ends whatever it meets: on Windows std::filesystem's went round for ever over
  // a file whose name the system alters ("name.").
  MakeRemovable(zApi::SystemPath(path_));
  zApi::RemoveTree(path_);
  zApi::UnregisterScratch(slot_);
  hold_.Release();
}

std::string ScratchFolder::NewFolder(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    TL_THROW_TEXT(zERROR_PARAMETER, kOrigin, "Invalid package folder name: " + name);
  const std::string folder = path_ + "/" + std::to_string(++next_) + "/" + name;
  std::error_code ec;
  if (!fs::create_directories(zApi::SystemPath(folder), ec) || ec)
    TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create folder " + Shown(folder));
  return folder;
}

} // namespace TlZykUtil
