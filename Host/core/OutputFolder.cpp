#include "OutputFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>
#include <zApi/zFolderList.h>
#include <zApi/zWholeFile.h>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "Temporaries.h"
#include "os/HostOs.h"

namespace fs = std::filesystem;

namespace TlPryx {
namespace {

const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

// A manifest entry as a path inside its folder; empty when it names anything else (absolute, "..",
// the folder itself).
fs::path InsidePath(const std::string& entry) {
  if (entry.empty() || entry.find('\0') != std::string::npos) return {};
  const fs::path path = zApi::SystemPath(entry).lexically_normal();
  if (path.has_root_path() || path.empty() || path == "." || *path.begin() == "..") return {};
  return path;
}

// Reads the files an earlier run lists in its manifest, relative to the folder, with the folders
// that hold them. Answers why `folder` is no output folder that a run may replace; "" when it may be.
// `text`, when given, gets the manifest as read.
std::string ReadManifest(const fs::path& folder, std::set<std::string>& files, std::string* read = nullptr) {
  const std::string notOurs = std::string("it is not an output folder of tlpryx (no readable ") + kRunManifestName + ")";
  std::ifstream in(folder / kRunManifestName, std::ios::binary);
  if (!in) return notOurs;
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  if (read) *read = text;
  const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return notOurs;
  const auto steps = manifest.find("steps");
  if (steps == manifest.end() || !steps->is_array()) return notOurs;
  files.insert(kRunManifestName);
  // A run ends its hold on the outputs once they are in place: one killed in that moment leaves the
  // lock file behind.
  files.insert(zApi::HeldLock::kFolderMark);
  for (const auto& step : *steps) {
    const auto list = step.is_object() ? step.find("files") : step.end();
    if (!step.is_object() || list == step.end() || !list->is_array()) return notOurs;
    for (const auto& file : *list) {
      if (!file.is_string()) return notOurs;
      const std::string& entry = file.get_ref<const std::string&>();
      const fs::path path = InsidePath(entry);
      if (path.empty()) return "its run manifest names " + Quoted(entry) + ", which is not inside it";
      for (fs::path p = path; !p.empty(); p = p.parent_path()) files.insert(zApi::PathText(p));
    }
  }
  return "";
}

// Why `path` could not be removed by the run that replaces it; "" when it could. A folder or file
// that its owner made read-only keeps what it holds.
std::string ReadOnly(const fs::path& path) {
  if (Os::CanWrite(path)) return "";
  const int reason = errno;
  return zApi::ErrorText(reason);
}

// Calls `visit` with each entry below `folder` (its path relative to `folder`, with the system's
// separator, and its kind), a folder before what it holds; links are not followed. Through the
// platform's listing, which reaches every path the system takes (MinGW's directory iterators stop at
// 260 characters). Answers the failure's reason, "" when the whole tree was read.
// `error`, when given, gets the failure's errno value.
template <class Visit>
std::string Walk(const fs::path& folder, Visit&& visit, const std::string& below = "", int* error = nullptr) {
  std::vector<zApi::FolderEntry> entries;
  const std::string path = zApi::PathText(folder) + (below.empty() ? "" : kSeparator + below);
  if (zApi::ListFolder(path, entries) != zOK) {
    const int reason = errno;
    if (error) *error = reason;
    return zApi::ErrorText(reason) + " (" + Quoted(path) + ")";
  }
  for (const zApi::FolderEntry& entry : entries) {
    const std::string relative = below.empty() ? entry.name : below + kSeparator + entry.name;
    visit(relative, entry.kind);
    if (entry.kind != zApi::FolderEntry::Kind::Folder) continue;
    if (std::string failure = Walk(folder, visit, relative, error); !failure.empty()) return failure;
  }
  return "";
}

// One look at `folder` for RefusalToReplace; `vanished` is set when something in it went while it was
// looked at (another run replacing it), which proves nothing of it.
std::string RefusalSeen(const fs::path& folder, bool& vanished) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    vanished = !fs::exists(fs::symlink_status(folder, error));
    return "it is not a folder";
  }
  std::vector<zApi::FolderEntry> top;
  if (zApi::ListFolder(zApi::PathText(folder), top) == zOK && top.empty()) return "";
  std::set<std::string> listed;
  std::string manifest;
  // Runs of one job write the same manifest: its time tells one run's outputs from another's.
  const auto written = fs::last_write_time(folder / kRunManifestName, error);
  if (const std::string refusal = ReadManifest(folder, listed, &manifest); !refusal.empty()) {
    vanished = !fs::exists(folder / kRunManifestName, error);
    return refusal;
  }
  // Another run's outputs that took the folder's place while it was walked: looked at again.
  const auto replaced = [&] {
    std::error_code changed;
    if (fs::last_write_time(folder / kRunManifestName, changed) != written || changed) return true;
    std::ifstream in(folder / kRunManifestName, std::ios::binary);
    return !in || std::string((std::istreambuf_iterator<char>(in)), {}) != manifest;
  };
  std::set<std::string> foreign, readOnly; // sorted, so that the entry named is the same every time
  int reason = 0;
  const std::string failure = Walk(
      folder,
      [&](const std::string& relative, zApi::FolderEntry::Kind kind) {
        const bool ours = kind == zApi::FolderEntry::Kind::Folder || kind == zApi::FolderEntry::Kind::File;
        // A run killed while it marked the folder leaves its mark under the name it was made with.
        const bool mark = kind == zApi::FolderEntry::Kind::File &&
                          relative.rfind(std::string(zApi::HeldLock::kFolderMark) + ".new-", 0) == 0;
        if (!ours || (!listed.count(relative) && !mark)) foreign.insert(relative);
        else if (!Os::CanWrite(folder / zApi::SystemPath(relative))) {
          if (errno == ENOENT) vanished = true; // gone: not read-only
          else readOnly.insert(relative);
        }
      },
      "", &reason);
  if (!failure.empty()) {
    vanished = vanished || reason == ENOENT || replaced();
    return "it cannot be read: " + failure;
  }
  if (!foreign.empty()) {
    vanished = vanished || replaced();
    return "it holds " + Quoted(*foreign.begin()) + ", which its run did not write";
  }
  if (const std::string why = ReadOnly(folder); !why.empty()) {
    vanished = vanished || errno == ENOENT;
    return "it is read-only (" + why + ")";
  }
  if (!readOnly.empty()) {
    vanished = vanished || replaced();
    return Quoted(*readOnly.begin()) + " in it is read-only (" + ReadOnly(folder / zApi::SystemPath(*readOnly.begin())) + ")";
  }
  return vanished ? "its entries went while it was read" : "";
}

// Why `folder` may not be replaced by a run's outputs; "" when it may: it is empty, or it holds
// exactly what the manifest of the run that wrote it lists (files and their folders, nothing else),
// and all of it can be removed. What went while it was looked at (a run replacing it) is looked at
// again: a folder gone meanwhile is no refusal, and "" is answered for it.
std::string RefusalToReplace(const fs::path& folder) {
  std::string refusal;
  for (int look = 0; look < 100; ++look) {
    bool vanished = false;
    refusal = RefusalSeen(folder, vanished);
    if (!vanished) return refusal;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) return "";
  }
  return refusal;
}

// Hands `folder` and every folder below it to `syncer`, so that the names of the files are on disk
// with their bytes before the folder is published.
void SyncFolders(const fs::path& folder, FileSyncer& syncer) {
  std::vector<fs::path> folders{folder};
  const std::string failure = Walk(folder, [&](const std::string& relative, zApi::FolderEntry::Kind kind) {
    if (kind == zApi::FolderEntry::Kind::Folder) folders.push_back(folder / zApi::SystemPath(relative));
  });
  if (!failure.empty()) throw HostError("cannot read " + Quoted(zApi::PathText(folder)) + ": " + failure);
  for (const fs::path& path : folders) {
    const int fd = Os::OpenForSync(path, true);
    if (fd == -1) {
      const int reason = errno;
      throw HostError("cannot open " + Quoted(zApi::PathText(path)) + " to sync it: " + zApi::ErrorText(reason));
    }
    syncer.Add(fd, path);
  }
}

// `target`, unless a name in it is a device's (Windows's "NUL", "COM1"), or one the system would change
// ("out." is "out" on Windows): the outputs would go to the device, or nowhere, or replace another
// folder, and the job is refused before it runs.
fs::path NotADevice(fs::path target) {
  const std::string text = zApi::PathText(target);
  if (const std::string device = zApi::DeviceComponent(text); !device.empty())
    throw HostError("will not write to " + Quoted(text) + ": " + Quoted(device) +
                    " is the name of a device on this system, not of a folder");
  if (const std::string alteration = zApi::PathAlteration(text); !alteration.empty())
    throw HostError("will not write to " + Quoted(text) + ": " + alteration);
  return target;
}

constexpr fs::perms kFolderPerms = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;

} // namespace

OutputFolder::OutputFolder(fs::path target)
    : named_(fs::absolute(NotADevice(std::move(target))).lexically_normal()) {
  if (named_.filename().empty()) named_ = named_.parent_path(); // "out/" names "out"
  target_ = named_;
  std::error_code error;
  if (fs::is_symlink(target_, error)) {
    // Written through: replacing the link itself would leave its folder with stale outputs.
    const fs::path resolved = fs::canonical(named_, error);
    if (error || !fs::is_directory(resolved, error))
      throw HostError("will not write to " + Quoted(zApi::PathText(named_)) + ": it is a link to " +
                      Quoted(zApi::PathText(fs::read_symlink(named_, error))) + ", which is not a folder");
    target_ = resolved;
  }
  if (fs::exists(target_, error)) {
    if (const std::string refusal = RefusalToReplace(target_); !refusal.empty())
      throw HostError("will not replace " + Quoted(zApi::PathText(named_)) + ": " + refusal);
  }

  // The folders below `holder` that the run makes, outermost first.
  const auto present = [&error](const fs::path& path) {
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) return false;
    if (error) throw HostError("cannot reach " + Quoted(zApi::PathText(path)) + ": " + error.message());
    return fs::exists(status);
  };
  fs::path holder = target_.parent_path();
  std::vector<fs::path> missing;
  while (!present(holder) && holder != holder.parent_path()) {
    missing.insert(missing.begin(), holder.filename());
    holder = holder.parent_path();
  }
  RemoveDeadTemporaries(holder, std::cerr);
  fs::path scratch;
  missing_ = missing;
  if (missing.empty()) {
    TemporaryFolder made = MakeTemporaryFolder(holder, target_.filename(), "partial");
    staging_ = made.path;
    hold_ = std::move(made.hold);
    scratch = staging_;
  } else {
    TemporaryFolder made = MakeTemporaryFolder(holder, missing.front(), "parent");
    made_ = made.path;
    hold_ = std::move(made.hold);
    madeFinal_ = holder / missing.front();
    scratch = made_;
    staging_ = made_;
    for (size_t i = 1; i < missing.size(); ++i) staging_ /= missing[i];
    staging_ /= target_.filename();
  }
  // A run ended by a signal leaves no half-written outputs behind.
  scratchSlot_ = zApi::RegisterScratch(zApi::PathText(scratch), true);
  try {
    fs::permissions(scratch, kFolderPerms, error);
    if (!made_.empty()) fs::create_directories(staging_);
    fs::permissions(staging_, kFolderPerms, error);
  } catch (const fs::filesystem_error& failure) {
    zApi::RemoveTree(zApi::PathText(scratch));
    zApi::UnregisterScratch(scratchSlot_);
    throw HostError("cannot make the folder " + Quoted(zApi::PathText(staging_)) + ": " + failure.code().message());
  }
}

OutputFolder::~OutputFolder() {
  if (committed_) return;
  syncer_.Abandon();
  zApi::RemoveTree(zApi::PathText(made_.empty() ? staging_ : made_));
  zApi::UnregisterScratch(scratchSlot_);
}

void OutputFolder::Commit() {
  if (committed_) return;
  const fs::path& published = made_.empty() ? staging_ : made_;
  SyncFolders(published, syncer_);
  syncer_.Wait();
  // Hidden while it was the run's own; it is the user's once it takes its place.
  if (!zApi::SetHidden(zApi::PathText(published), false))
    throw HostError("cannot show " + Quoted(zApi::PathText(published)) + " before it takes its place");
  if (made_.empty()) CommitReplacing();
  else CommitMadeFolders();
}

// The folders made above the output folder take their places at once, with the outputs inside. One
// that another run (or the run's own tool) made meanwhile is used: what the hidden one holds moves into
// it, a level further down. The output folder itself, if it appeared, is replaced as any existing one
// is, or not at all.
void OutputFolder::CommitMadeFolders() {
  // Held through the moves: the lock file in it goes once it is in its place (Published).
  fs::path from = made_, to = madeFinal_;
  for (size_t level = 1;; ++level) {
    if (Os::RenameNoReplace(from, to)) break;
    const int reason = errno;
    std::error_code error;
    const bool folder = reason == EEXIST && fs::symlink_status(to, error).type() == fs::file_type::directory;
    if (!folder)
      throw HostError("cannot move the outputs to " + Quoted(zApi::PathText(target_)) + ": " +
                      (reason == EEXIST ? Quoted(zApi::PathText(to)) + " was made meanwhile, and is not a folder"
                                        : zApi::ErrorText(reason)));
    if (level > missing_.size()) {
      // The output folder itself appeared: the outputs replace it as they would have at the start.
      CommitReplacing();
      zApi::RemoveTree(zApi::PathText(made_));
      hold_.Release();
      return;
    }
    const fs::path& next = level < missing_.size() ? missing_[level] : target_.filename();
    from /= next;
    to /= next;
  }
  Published();
  zApi::UnregisterScratch(scratchSlot_);
  SyncPath(to.parent_path());
  if (from != made_) zApi::RemoveTree(zApi::PathText(made_)); // what is left of it: the emptied folders
  hold_.Release();
}

// The outputs are in their place. The hold on the staging folder ends only now, so that no run
// elsewhere (another PID namespace, another host) ever finds it unmarked while this run goes on: its
// lock file goes from the published folder. A folder made above it stays held until what is left of
// it has gone.
void OutputFolder::Published() {
  committed_ = true;
  if (made_.empty()) hold_.Release();
}

void OutputFolder::CommitReplacing() {
  for (int attempt = 0;; ++attempt) {
    std::error_code error;
    if (!fs::exists(target_, error)) {
      // Never over a folder that appears meanwhile (another run's outputs): that one is judged below,
      // as an earlier one.
      if (Os::RenameNoReplace(staging_, target_)) {
        Published();
        zApi::UnregisterScratch(scratchSlot_);
        SyncPath(target_.parent_path());
        return;
      }
      const int reason = errno;
      if ((reason != EEXIST && reason != ENOTEMPTY) || attempt >= 100)
        throw HostError("cannot move the outputs to " + Quoted(zApi::PathText(target_)) + ": " + zApi::ErrorText(reason));
      continue;
    }
    if (const std::string refusal = RefusalToReplace(target_); !refusal.empty())
      throw HostError("will not replace " + Quoted(zApi::PathText(named_)) + ": " + refusal);
    if (attempt < 100 && !fs::exists(target_, error)) continue; // gone while it was judged
    if (ReplaceJudged() || attempt >= 100) return;
  }
}

// Puts the outputs in the place of the output folder judged replaceable; false when that folder went
// meanwhile (it is then looked at again).
bool OutputFolder::ReplaceJudged() {
  std::error_code error;
  // One atomic exchange: at every moment a complete folder is under the target name. The old one
  // ends up under the staging name, which is removed (also when a signal comes first). It is held from
  // before the exchange until it is gone, so that no hidden folder of this run is ever unmarked (the
  // hold follows it); where another run is publishing it still, that run's hold does.
  zApi::HeldLock earlier;
  earlier.Hold(zApi::PathText(target_));
  if (Os::ExchangeFolders(staging_, target_)) {
    Published();
    const bool removed = zApi::RemoveTree(zApi::PathText(staging_));
    zApi::UnregisterScratch(scratchSlot_);
    SyncPath(target_.parent_path());
    if (!removed) {
      leftover_ = staging_;
      earlier.Abandon(); // for the next run to remove
    }
    return true;
  }
  if (errno == ENOENT && !fs::exists(target_, error)) return false;
  if (errno != EINVAL && errno != ENOSYS)
    throw HostError("cannot move the outputs to " + Quoted(zApi::PathText(target_)) + ": " + zApi::ErrorText(errno));
  // No exchange on this file system: the old folder is moved aside, held, and kept until the new one
  // is in place.
  TemporaryFolder aside = MakeTemporaryFolder(target_.parent_path(), target_.filename(), "old");
  const fs::path old = aside.path;
  aside.hold.Release(); // a held folder is in the way of the move into its place (its lock file, Windows's sharing)
  if (!Os::Rename(target_, old)) {
    const int reason = errno;
    fs::remove(old, error);
    if (reason == ENOENT) return false;
    throw HostError("cannot move the old " + Quoted(zApi::PathText(target_)) + " aside: " + zApi::ErrorText(reason));
  }
  zApi::SetHidden(zApi::PathText(old), true);
  if (!Os::Rename(staging_, target_)) {
    const int reason = errno;
    Os::Rename(old, target_);
    throw HostError("cannot move the outputs to " + Quoted(zApi::PathText(target_)) + ": " + zApi::ErrorText(reason));
  }
  Published();
  zApi::UnregisterScratch(scratchSlot_);
  SyncPath(target_.parent_path());
  // The new outputs are published either way; a file of the old ones held open by another program
  // (Windows removes no open file) keeps what is left of them aside, and the caller says so.
  if (!zApi::RemoveTree(zApi::PathText(old))) {
    leftover_ = old;
    earlier.Abandon(); // for the next run to remove
  }
  return true;
}

} // namespace TlPryx
