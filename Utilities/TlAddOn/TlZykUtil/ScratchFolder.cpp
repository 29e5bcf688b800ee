#include "ScratchFolder.h"

#include <Tl/Exception.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>
#include <zApi/zFolderList.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "ArchiveExtended.h"
#include "Output.h"

namespace TlZykUtil {

namespace {

constexpr const char* kOrigin = "TlZykUtil_Untar_ZykApp";

constexpr std::string_view kPrefix = "TlZykUtil-unpacking-";
// Made under this name, held, then renamed (the hold follows it): an unpacking folder bears a mark from
// the start, unless an earlier release made it; a "making" one without a mark is a moment old, or its
// run was killed before it held it.
constexpr std::string_view kMakingPrefix = "TlZykUtil-making-";
// How long a "making" folder may be without a mark: a run holds it within milliseconds.
constexpr std::chrono::seconds kMakingKept{30};

// The process that made an unpacking folder "TlZykUtil-unpacking-<pid>-XXXXXX" (or one being made,
// "TlZykUtil-making-<pid>-XXXXXX"); 0 for other names.
long FolderOwner(std::string_view name) {
  if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
  else if (name.substr(0, kMakingPrefix.size()) == kMakingPrefix) name.remove_prefix(kMakingPrefix.size());
  else return 0;
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || name.size() - dash - 1 != 6) return 0;
  long pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  return ec == std::errc() && end == name.data() + dash ? pid : 0;
}

// Says what a removal of `path` left, and why: an unpacked package left behind is found in no other way.
void SayWhatStays(const std::string& path, const zApi::RemovalLeft& left) {
  if (left.entry.empty())
    Err("TlZykUtil: could not remove '" + Shown(path) + "': " + zApi::ErrorText(left.error));
  else
    Err("TlZykUtil: could not remove all of '" + Shown(path) + "': '" + Shown(left.entry) + "' in it stays: " +
        zApi::ErrorText(left.error));
}

// What runs killed before they could clean up left: the folders whose mark no run holds, and those
// without a mark (an earlier release held none) once they are a day old: a process id proves nothing
// of a run in another PID namespace or on another machine. Each is taken under a name of this run's
// before anything in it goes, so that a run still using it finds it gone, never emptied.
void RemoveStaleFolders(const std::string& base) {
  std::vector<zApi::FolderEntry> entries;
  if (zApi::ListFolder(base, entries) != zOK) return;
  std::vector<std::string> named;
  for (const zApi::FolderEntry& entry : entries)
    if (entry.kind == zApi::FolderEntry::Kind::Folder && FolderOwner(entry.name) != 0) named.push_back(entry.name);
  const std::string hours = std::to_string(zApi::kUnheldKept.count());
  for (const std::string& name : named) {
    const std::string text = base + "/" + name;
    const long pid = FolderOwner(name);
    zApi::HeldLock hold;
    const bool making = name.substr(0, kMakingPrefix.size()) == kMakingPrefix;
    const zApi::Leftover verdict = zApi::JudgeLeftover(text, pid, hold, making ? kMakingKept : zApi::kUnheldKept);
    if (verdict == zApi::Leftover::KeptForItsProcess) SayLeftover(text, pid, false);
    if (verdict == zApi::Leftover::KeptUnmarked)
      Out("TlZykUtil: keeping '" + Shown(text) + "': no lock held, and no process " + std::to_string(pid) +
          " here, which proves nothing of a run in a container or on another host; kept until it is " + hours +
          " hours old");
    // The temporary folder may be shared: what another user placed there under such a name is theirs.
    if (verdict == zApi::Leftover::Foreign) Out("TlZykUtil: keeping '" + Shown(text) + "': it is not this user's");
    if (verdict != zApi::Leftover::Dead) continue; // its run goes on, it went meanwhile, or it is a moment old
    const std::string claimed =
        zApi::ClaimLeftover(text, base + "/" + std::string(kMakingPrefix) + std::to_string(zApi::ProcessId()) + "-", hold);
    if (claimed.empty()) continue; // another run took it, or holds it now
    SayLeftover(text, pid, true);
    // By descriptors: a subfolder swapped for a link meanwhile is removed as a link, never followed.
    zApi::RemovalLeft left;
    if (!zApi::RemoveTree(claimed, left)) SayWhatStays(claimed, left);
  }
}

} // namespace

ScratchFolder::ScratchFolder() {
  // Only the folder the user chose for temporary files: no other is known to be theirs alone.
  std::string why;
  const std::string base = zApi::TemporaryFolder(why);
  if (base.empty()) TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create a folder for unpacking: " + why);
  RemoveStaleFolders(base);
  const std::string owner = std::to_string(zApi::ProcessId()) + "-";
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    zApi::ScratchFolder made(base, std::string(kMakingPrefix) + owner);
    if (!made.Created())
      TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create a folder for unpacking in " + Shown(base) + ": " +
                                            zApi::ErrorText(made.Error()));
    // Held before anything goes in; one that another run's clean-up took meanwhile is given up. A run
    // that looks at it in that moment may hold it an instant (Windows): tried again.
    zStatus held = hold_.Hold(made.Path());
    for (int retry = 0; held == zERROR_UNAVAILABLE && retry < 100; ++retry) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      held = hold_.Hold(made.Path());
    }
    if (held != zOK) {
      if (held != zERROR_UNAVAILABLE && hold_.Error() != 0 && hold_.Error() != ENOENT)
        TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not hold the folder for unpacking " + Shown(made.Path()) + ": " +
                                              std::strerror(hold_.Error()));
      continue;
    }
    // Under its name once held: nobody ever finds an unpacking folder of this release unmarked.
    const std::string unique = made.Path().substr(made.Path().size() - 6);
    const std::string named = base + "/" + std::string(kPrefix) + owner + unique;
    const int moved = zApi::MoveNoReplace(made.Path(), named);
    if (moved == 0) {
      made.Release();
      path_ = named;
    } else if (moved != EEXIST && moved != ENOENT) {
      TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create a folder for unpacking in " + Shown(base) + ": " +
                                            zApi::ErrorText(moved));
    }
    if (path_.empty()) hold_.Release();
  }
  if (path_.empty()) TL_THROW_TEXT(zERROR_IO, kOrigin, "Could not create a folder for unpacking");
  slot_ = zApi::RegisterScratch(path_, true); // gone also when a signal ends the run
}

ScratchFolder::~ScratchFolder() {
  // The platform's removal ends whatever it meets (read-only folders; on Windows a file whose name the
  // system alters, "name.", over which std::filesystem's went round for ever) and follows no link.
  zApi::RemovalLeft left;
  if (!zApi::RemoveTree(path_, left)) {
    try {
      SayWhatStays(path_, left);
    } catch (...) { // nothing leaves a destructor
    }
  }
  zApi::UnregisterScratch(slot_);
  hold_.Release();
}

std::string ScratchFolder::NewFolder(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    TL_THROW_TEXT(zERROR_PARAMETER, kOrigin, "Invalid package folder name: " + name);
  const std::string folder = path_ + "/" + std::to_string(++next_) + "/" + name;
  // The platform's call reaches every length the system does (std::filesystem's stops near 260 on Windows).
  errno = 0;
  if (zDirectory_Create(folder.c_str()) != zOK)
    TL_THROW_TEXT(zERROR_IO, kOrigin,
                  "Could not create folder " + Shown(folder) + (errno ? ": " + zApi::ErrorText(errno) : std::string()));
  return folder;
}

} // namespace TlZykUtil
