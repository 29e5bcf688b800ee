// Puts the files of a folder that is published whole on disk one by one (fsync), on threads of its
// own while the run goes on: publishing then waits only for the last few files, and never for what
// other processes wrote (as a sync of the whole file system would). Files are synced in batches, side
// by side: syncs that run together share the disk's cache flushes, and waking the threads for each
// file would take the processor from the tool more often. The first failure stops the syncing; the
// caller hears of it at a later Add or at Wait.
#pragma once
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <vector>

#include "WorkerPool.h"

namespace TlPryx {

class FileSyncer {
public:
  // Syncs start once `batch` files wait, on `threads` threads.
  explicit FileSyncer(size_t threads = 4, size_t batch = 32);
  FileSyncer(const FileSyncer&) = delete;
  FileSyncer& operator=(const FileSyncer&) = delete;
  ~FileSyncer(); // closes what it still holds, unsynced

  // Takes over `fd`, open on the file or folder `path`, to be synced and closed. HostError when an
  // earlier sync failed (`fd` is closed all the same). Safe to call from several threads.
  void Add(int fd, const std::filesystem::path& path);
  // Until everything handed over is on disk; HostError naming the first that could not be synced.
  void Wait();
  // Closes what it still holds, unsynced, once the syncs under way have ended: Windows cannot remove
  // a file that is open.
  void Abandon() noexcept;

private:
  struct Entry;
  void Submit(std::vector<Entry>& batch);

  size_t batch_;
  std::mutex mutex_;
  std::vector<Entry> pending_;
  WorkerPool pool_; // last: its jobs end before anything above goes
};

// The file or folder at `path` synced at once (fsync); HostError when it cannot be.
void SyncPath(const std::filesystem::path& path);

} // namespace TlPryx
