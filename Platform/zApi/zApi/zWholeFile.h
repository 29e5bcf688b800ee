// Files published whole or not at all, and scratch that never outlives an interrupted run.
//
// A WholeFile writes a hidden temporary file beside its target, ".<name>.unfinished-<pid>-<n>", and
// publishes it with fsync of the file, rename over the target and fsync of the folder. Until then the
// temporary file is removed when the writer is destroyed, and also when the process receives SIGINT,
// SIGTERM or SIGHUP; what a SIGKILL leaves, RemoveStaleTemporaries removes on a later run: the writer
// holds its temporary file (see zLock.h) until it is published or removed, and only files no process
// holds are taken. A target that is a symbolic link is written through: the file it leads to is
// replaced, the link stays. Only a regular file is replaced: a target that is a folder fails with EISDIR,
// a device, FIFO or socket (or on Windows a reserved device name) with zERROR_TYPE and EINVAL, before
// anything is written. A replaced file keeps its mode, and its owner where the process may set it. A ScratchFolder is a folder removed
// with all it holds on the same occasions. Paths here are native paths (see zPath_ToNative).
#pragma once
#ifdef __cplusplus
#include <cstdint>
#include <string>
#include <vector>
#include <zApi/zDefs.h>
#include <zApi/zLock.h>

namespace zApi {

class zAPI WholeFile {
public:
  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile(); // removes the temporary file unless it was published

  // Creates the temporary file for `target` (which need not exist; its folder must). Bytes are then
  // streamed into it with Write, as many calls as it takes. A link at `target` is followed (Target()
  // then names the file it leads to); with `throughLinks` false the link itself is replaced (what a
  // link planted under a name made from untrusted text must get).
  zStatus Open(const std::string& target, bool throughLinks = true);
  zStatus Write(const void* data, zSize size) noexcept;
  // Publishes the bytes written under the target given to Open.
  zStatus Commit() noexcept;
  // Publishes under `target` (in the same folder); with `replace` false an existing file is never
  // replaced (zERROR_IO, errno EEXIST). When only the publishing rename failed, the bytes stay
  // unpublished and CommitAs may be called again with another name.
  zStatus CommitAs(const std::string& target, bool replace) noexcept;
  // Removes the temporary file now; answers a failed close or removal (errno in Error()), zOK
  // otherwise and when there was nothing to remove.
  zStatus Discard() noexcept;

  bool IsOpen() const noexcept { return fd_ >= 0; }
  // Bytes written and not yet published nor discarded.
  bool IsPending() const noexcept { return !temp_.empty(); }
  int Descriptor() const noexcept { return fd_; }
  // Whether Open found a file to replace; the temporary file then has its mode (and owner).
  bool ReplacesExisting() const noexcept { return replaces_; }
  const std::string& Target() const noexcept { return target_; }
  const std::string& TemporaryPath() const noexcept { return temp_; }
  // The errno value of the last failure, 0 when there was none.
  int Error() const noexcept { return error_; }

private:
  zStatus Fail(int error) noexcept;
  zStatus Refuse(int error) noexcept; // a target that is not a regular file

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int slot_ = -1; // in the table of scratch removed on a signal
  int error_ = 0;
  bool replaces_ = false;
  bool throughLinks_ = true;
  HeldLock hold_; // on the temporary file, while it is pending
};

// A folder of scratch files: created on construction, removed with its content on destruction and
// on SIGINT, SIGTERM and SIGHUP.
class zAPI ScratchFolder {
public:
  // Creates "<parent>/<prefix>XXXXXX"; `Created()` says whether that worked (errno in `Error()`).
  ScratchFolder(const std::string& parent, const std::string& prefix);
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  bool Created() const noexcept { return !path_.empty(); }
  const std::string& Path() const noexcept { return path_; }
  int Error() const noexcept { return error_; }
  // Hands the folder over to the caller: it is no longer removed (nor on a signal).
  std::string Release() noexcept;

private:
  std::string path_;
  int slot_ = -1;
  int error_ = 0;
};

// The user's folder for temporary files, UTF-8 with '/' between names and no separator at its end,
// however long: on POSIX systems TMPDIR (then TMP, TEMP, TEMPDIR), else "/tmp"; on Windows TMP, then
// TEMP, then USERPROFILE, else the Windows folder, as the system chooses it. Empty when that folder is
// not there, with the reason in `why`: never another folder the user did not choose.
zAPI std::string TemporaryFolder(std::string& why);

// Registers `path` (a file, or with `folder` a folder and its content) for removal on SIGINT, SIGTERM
// and SIGHUP; answers a slot for Unregister, -1 when the table is full or the path too long.
zAPI int RegisterScratch(const std::string& path, bool folder) noexcept;
zAPI void UnregisterScratch(int slot) noexcept;
// Removes a folder and everything below it without following links; answers whether it is gone.
// Walks by descriptors (Windows: handles that do not follow reparse points), so that a folder swapped
// for a link while it is removed is removed as a link, never followed.
zAPI bool RemoveTree(const std::string& path) noexcept;
// What a removal could not remove: the first entry that stayed, as a path below the folder removed
// ('/' between names; only its end, after ".../", when long; empty for the folder itself), and the
// system's reason.
struct RemovalLeft {
  std::string entry;
  int error = 0;
};
// RemoveTree, saying in `left` what stayed when it answers false.
zAPI bool RemoveTree(const std::string& path, RemovalLeft& left) noexcept;
// RemoveTree for a folder found where others may write (another run's leftover): removed only when it
// is a folder, not a link, that this process's user owns; false with errno ENOTDIR or EPERM when it is
// not, with errno of the system otherwise. Emptied through the folder as opened, so that a link swapped
// in for a folder below meanwhile is removed, never followed. `progress`, when given, is called with
// `context` and the count of entries removed so far, after each one.
zAPI bool RemoveOwnFolder(const std::string& path, void (*progress)(void* context, unsigned long removed) = nullptr,
                          void* context = nullptr, RemovalLeft* left = nullptr) noexcept;
// Renames the file or folder `from` to `to` in one step unless `to` exists: 0, else an errno value
// (EEXIST when `to` exists, ENOENT when `from` is gone).
zAPI int MoveNoReplace(const std::string& from, const std::string& to) noexcept;
// Whether `path` itself (not what a link there leads to) belongs to the user this process runs as.
zAPI bool OwnedByThisUser(const std::string& path) noexcept;
// The system's reason for an errno value of these calls, for messages. On Windows EBUSY stands for a
// file that another program holds open, which is what it then says.
zAPI std::string ErrorText(int error);
// fsync of the folder that holds `path`.
zAPI zStatus SyncParentFolder(const std::string& path) noexcept;

// This process's id, and whether the process `pid` still runs (a process of another user counts).
zAPI long ProcessId() noexcept;
zAPI bool ProcessRuns(long pid) noexcept;
// Whether the process `pid` runs and began after `path` was made (its birth time where the file
// system keeps one, else its last change), by more than the steps of the clocks involved: then it
// cannot have made it. False when that cannot be told.
zAPI bool ProcessStartedAfter(long pid, const std::string& path) noexcept;
// Has the system end this process when the process that started it ends, for helper programs whose
// work is pointless without their caller. False when that caller has gone already; true where the
// system offers no such request (the caller then ends its helpers itself).
zAPI bool EndWithParent() noexcept;
// The id of the process that wrote the temporary file `name` of a WholeFile (".<name>.unfinished-
// <pid>-<n>"), or 0 for any other name.
zAPI long TemporaryFileOwner(const std::string& name) noexcept;
// What a clean-up did with a temporary it found: removed it, or kept it for its process (see
// JudgeLeftover in zLock.h).
struct LeftoverNote {
  std::string path;
  long pid = 0;
  bool removed = false;
};
// Removes the temporary files of WholeFile writers in `folder` that are dead (JudgeLeftover: a SIGKILL
// leaves them); files still held, by a process here or in another PID namespace or on another machine,
// those of a process still running here, and every other name stay. Answers how many went; `notes`,
// when given, gets what was removed and what was kept for its process.
zAPI int RemoveStaleTemporaries(const std::string& folder, std::vector<LeftoverNote>* notes = nullptr) noexcept;

} // namespace zApi
#endif
