#include "OutputFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <zApi/zWholeFile.h>

#include "HostError.h"
#include "os/HostOs.h"

namespace fs = std::filesystem;

namespace TlPryx {
namespace {

// "<parent>/.<name>.<what>-XXXXXX" made unique.
fs::path MakeTempFolder(const fs::path& parent, const fs::path& name, const char* what) {
  std::string file = ".";
  file += name.string();
  file += what;
  file += "-";
  fs::path made = Os::MakeUniqueFolder(parent / file);
  if (made.empty())
    throw HostError("cannot make a folder in " + Quoted(parent.string()) + ": " + std::strerror(errno));
  return made;
}

// The files an earlier run lists in its manifest, relative to the folder; false when there is no
// readable manifest.
bool ListedFiles(const fs::path& folder, std::set<std::string>& files) {
  std::ifstream in(folder / kRunManifestName, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return false;
  const auto steps = manifest.find("steps");
  if (steps == manifest.end() || !steps->is_array()) return false;
  files.insert(kRunManifestName);
  for (const auto& step : *steps) {
    if (!step.is_object() || !step.contains("files") || !step["files"].is_array()) return false;
    for (const auto& file : step["files"]) {
      if (!file.is_string()) return false;
      const fs::path path = fs::path(file.get<std::string>()).lexically_normal();
      files.insert(path.string());
      for (fs::path p = path.parent_path(); !p.empty(); p = p.parent_path()) files.insert(p.string());
    }
  }
  return true;
}

// Why `folder` may not be replaced by a run's outputs; "" when it may: it is empty, or it holds
// exactly what the manifest of the run that wrote it lists (files and their folders, nothing else).
std::string RefusalToReplace(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return "it is not a folder";
  if (fs::is_empty(folder, error)) return "";
  std::set<std::string> listed;
  if (!ListedFiles(folder, listed))
    return std::string("it is not an output folder of tlpryx (no readable ") + kRunManifestName + ")";
  std::set<std::string> found; // sorted, so that the first foreign file is the same every time
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const bool kind = it->is_symlink(error) ? false : it->is_directory(error) || it->is_regular_file(error);
    const std::string relative = it->path().lexically_relative(folder).string();
    if (!kind || !listed.count(relative)) found.insert(relative);
  }
  if (error) return "it cannot be read: " + error.message();
  if (!found.empty()) return "it holds " + Quoted(*found.begin()) + ", which its run did not write";
  return "";
}

// Hands `folder` and every folder below it to `syncer`, so that the names of the files are on disk
// with their bytes before the folder is published.
void SyncFolders(const fs::path& folder, FileSyncer& syncer) {
  std::vector<fs::path> folders{folder};
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (!it->is_symlink(error) && it->is_directory(error)) folders.push_back(it->path());
  if (error) throw HostError("cannot read " + Quoted(folder.string()) + ": " + error.message());
  for (const fs::path& path : folders) {
    const int fd = Os::OpenForSync(path, true);
    if (fd == -1) {
      const int reason = errno;
      throw HostError("cannot open " + Quoted(path.string()) + " to sync it: " + std::strerror(reason));
    }
    syncer.Add(fd, path);
  }
}

// After the rename: the folder that holds the output folder, so that the new name survives.
void SyncHolder(const fs::path& target) { SyncPath(target.parent_path()); }

} // namespace

OutputFolder::OutputFolder(fs::path target) : target_(fs::absolute(std::move(target)).lexically_normal()) {
  if (target_.filename().empty()) target_ = target_.parent_path(); // "out/" names "out"
  std::error_code error;
  if (fs::exists(target_, error)) {
    if (const std::string refusal = RefusalToReplace(target_); !refusal.empty())
      throw HostError("will not replace " + Quoted(target_.string()) + ": " + refusal);
  }

  const fs::path parent = target_.parent_path();
  for (fs::path p = parent; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
    madeParents_.insert(madeParents_.begin(), p);
    if (p == p.parent_path()) break;
  }
  try {
    for (const fs::path& p : madeParents_)
      if (!fs::create_directory(p, error) && error)
        throw HostError("cannot make the folder " + Quoted(p.string()) + ": " + error.message());
    staging_ = MakeTempFolder(parent, target_.filename(), ".partial");
    // A run ended by a signal leaves no half-written outputs behind.
    stagingSlot_ = zApi::RegisterScratch(staging_.string(), true);
    fs::permissions(staging_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, error);
  } catch (...) {
    for (auto it = madeParents_.rbegin(); it != madeParents_.rend(); ++it) fs::remove(*it, error);
    throw;
  }
}

OutputFolder::~OutputFolder() {
  if (committed_) return;
  std::error_code error;
  zApi::RemoveTree(staging_.string());
  zApi::UnregisterScratch(stagingSlot_);
  for (auto it = madeParents_.rbegin(); it != madeParents_.rend(); ++it) fs::remove(*it, error); // only if empty
}

void OutputFolder::Commit() {
  if (committed_) return;
  SyncFolders(staging_, syncer_);
  syncer_.Wait();
  std::error_code error;
  if (fs::exists(target_, error)) {
    if (const std::string refusal = RefusalToReplace(target_); !refusal.empty())
      throw HostError("will not replace " + Quoted(target_.string()) + ": " + refusal);
    // One atomic exchange: at every moment a complete folder is under the target name. The old one
    // ends up under the staging name, which is removed (also when a signal comes first).
    if (Os::ExchangeFolders(staging_, target_)) {
      committed_ = true;
      zApi::RemoveTree(staging_.string());
      zApi::UnregisterScratch(stagingSlot_);
      SyncHolder(target_);
      return;
    }
    if (errno != EINVAL && errno != ENOSYS)
      throw HostError("cannot move the outputs to " + Quoted(target_.string()) + ": " + std::strerror(errno));
    // No exchange on this file system: the old folder is moved aside and kept until the new one is in
    // place.
    const fs::path old = MakeTempFolder(target_.parent_path(), target_.filename(), ".old");
    if (!Os::Rename(target_, old)) {
      const int reason = errno;
      fs::remove(old, error);
      throw HostError("cannot move the old " + Quoted(target_.string()) + " aside: " + std::strerror(reason));
    }
    if (!Os::Rename(staging_, target_)) {
      const int reason = errno;
      Os::Rename(old, target_);
      throw HostError("cannot move the outputs to " + Quoted(target_.string()) + ": " + std::strerror(reason));
    }
    committed_ = true;
    zApi::UnregisterScratch(stagingSlot_);
    zApi::RemoveTree(old.string());
    SyncHolder(target_);
    return;
  }
  if (!Os::Rename(staging_, target_))
    throw HostError("cannot move the outputs to " + Quoted(target_.string()) + ": " + std::strerror(errno));
  committed_ = true;
  zApi::UnregisterScratch(stagingSlot_);
  SyncHolder(target_);
}

} // namespace TlPryx
