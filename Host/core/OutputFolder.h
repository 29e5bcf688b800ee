// The output folder of a run, written as a whole: files go into a hidden staging folder beside it and
// are synced to disk one by one (each file as it is closed, through Syncer(); its folders at Commit);
// then the staging folder takes the output folder's place at Commit, in one atomic exchange where the
// file system offers it, and the folder that holds it is synced. Without Commit nothing is left
// behind, not even the parent folders made for it, nor after SIGINT, SIGTERM or SIGHUP. An existing
// output folder is replaced only when it is empty or holds exactly what its run manifest lists.
#pragma once
#include <filesystem>
#include <vector>

#include "FileSyncer.h"

namespace TlPryx {

inline constexpr const char* kRunManifestName = "tlpryx-run.json";

class OutputFolder {
public:
  explicit OutputFolder(std::filesystem::path target);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& Staging() const { return staging_; }
  // Syncs the files written into the staging folder; each must be handed to it (StagedFile does).
  FileSyncer& Syncer() { return syncer_; }
  // HostError when a file or folder could not be synced (nothing is published then) or the output
  // folder could not take its place.
  void Commit();

private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::vector<std::filesystem::path> madeParents_; // outermost first
  int stagingSlot_ = -1; // removal of the staging folder on a signal
  bool committed_ = false;
  FileSyncer syncer_;
};

} // namespace TlPryx
