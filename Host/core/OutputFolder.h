// The output folder of a run, written as a whole: files go into a hidden staging folder beside it and
// are synced to disk one by one (each file as it is closed, through Syncer(); its folders at Commit);
// then the staging folder takes the output folder's place at Commit, in one atomic exchange where the
// file system offers it, and the folder that holds it is synced. Missing folders above the output
// folder are made under a hidden name too and take their places at Commit, so that without Commit
// nothing is left behind, nor after SIGINT, SIGTERM or SIGHUP; a folder above that another run (or the
// run's own tool) made meanwhile is used as it is, and only the output folder itself, if it appeared,
// is judged as an existing output folder. The run holds its hidden folders until they are published
// (the hold follows a folder through its move into place), and those of runs that were killed are
// removed by the next run in the same folder.
// An existing output folder is replaced only when it is empty or holds exactly what its run manifest
// lists, all of it inside the folder and removable. A link named as the output folder is written
// through: the folder it points at is replaced, the link stays.
#pragma once
#include <filesystem>
#include <vector>
#include <zApi/zLock.h>

#include "FileSyncer.h"

namespace TlPryx {

inline constexpr const char* kRunManifestName = "tlpryx-run.json";

class OutputFolder {
public:
  explicit OutputFolder(std::filesystem::path target);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  // The output folder as it was named (absolute).
  const std::filesystem::path& Target() const { return named_; }
  const std::filesystem::path& Staging() const { return staging_; }
  // Syncs the files written into the staging folder; each must be handed to it (StagedFile does).
  FileSyncer& Syncer() { return syncer_; }
  // HostError when a file or folder could not be synced (nothing is published then) or the output
  // folder could not take its place.
  void Commit();
  // After Commit: where what is left of the earlier outputs waits when they could not all be removed
  // (a hidden folder beside the output folder, which the next run there removes); empty otherwise.
  const std::filesystem::path& Leftover() const { return leftover_; }

private:
  void CommitMadeFolders();
  void CommitReplacing();
  bool ReplaceJudged();
  void Published();

  std::filesystem::path named_;
  std::filesystem::path target_; // where the outputs go: `named_`, or the folder a link there points at
  std::filesystem::path staging_;
  std::filesystem::path made_;      // hidden stand-in for the outermost missing folder above target_
  std::filesystem::path madeFinal_; // its name once published
  std::vector<std::filesystem::path> missing_; // the names of the folders made, outermost first
  zApi::HeldLock hold_;                        // on the staging (or made) folder
  int scratchSlot_ = -1;            // removal of the staging (or made) folder on a signal
  bool committed_ = false;
  std::filesystem::path leftover_;
  FileSyncer syncer_;
};

} // namespace TlPryx
