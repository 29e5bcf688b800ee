/*
 * Syncs and closes descriptors off the caller's thread. Add collects entries under mutex_ and,
 * once batch_ wait, submits them to the WorkerPool as one job per file; each job syncs, then
 * closes. A shared OwnedFd closes a descriptor whose job never runs or whose entry is dropped, as
 * Abandon does with what was not yet submitted.
 */
#include "FileSyncer.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "os/HostOs.h"

namespace TlPryx {
namespace {

// A descriptor closed with its last owner, so that a job the pool drops still closes it.
struct OwnedFd {
  explicit OwnedFd(int descriptor) : fd(descriptor) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd >= 0 || fd == -2) Os::Close(fd);
  }
  int fd;
};

void Sync(int fd, const std::filesystem::path& path) {
  if (Os::SyncDescriptor(fd) != 0) {
    const int error = errno;
    throw HostError("cannot sync " + Quoted(zApi::PathText(path)) + " to disk: " + std::strerror(error));
  }
}

} // namespace

struct FileSyncer::Entry {
  std::shared_ptr<OwnedFd> fd;
  std::filesystem::path path;
};

FileSyncer::FileSyncer(size_t threads, size_t batch) : batch_(batch), pool_(threads, 2 * batch) {}

FileSyncer::~FileSyncer() = default;

void FileSyncer::Add(int fd, const std::filesystem::path& path) {
  Entry entry{std::make_shared<OwnedFd>(fd), path};
  std::vector<Entry> batch;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(entry));
    if (pending_.size() < batch_) return;
    // Submitted after the lock is released, so pool_.Submit never runs under mutex_.
    batch.swap(pending_);
  }
  Submit(batch);
}

void FileSyncer::Submit(std::vector<Entry>& batch) {
  for (Entry& entry : batch)
    pool_.Submit([fd = std::move(entry.fd), path = std::move(entry.path)] {
      Sync(fd->fd, path);
      // Setting fd to -1 keeps OwnedFd's destructor from closing it again.
      Os::Close(std::exchange(fd->fd, -1)); // on disk already: a failed close loses nothing
    });
  batch.clear();
}

void FileSyncer::Wait() {
  std::vector<Entry> batch;
  {
    std::lock_guard lock(mutex_);
    // Entries short of a full batch are submitted here, so Wait covers every file added.
    batch.swap(pending_);
  }
  Submit(batch);
  pool_.Wait();
}

void FileSyncer::Abandon() noexcept {
  try {
    std::vector<Entry> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(pending_);
    }
    // Their OwnedFd destructors close the descriptors unsynced.
    dropped.clear();
    pool_.Wait();
  } catch (...) {
    // a failed sync does not matter for files that are about to go
  }
}

void SyncPath(const std::filesystem::path& path) {
  std::error_code ignored;
  // With the error_code form, a failure to stat the path is treated as not a folder rather than
  // thrown.
  const OwnedFd owned(Os::OpenForSync(path, std::filesystem::is_directory(path, ignored)));
  if (owned.fd == -1) {
    const int error = errno;
    throw HostError("cannot open " + Quoted(zApi::PathText(path)) + " to sync it: " + std::strerror(error));
  }
  Sync(owned.fd, path);
}

} // namespace TlPryx
