/*
 * Two byte sinks: MemorySink grows a vector in place, while FileSink buffers the bytes from
 * pendingAt_ on in pending_ and writes them out with Put, through a StagedFile or straight to the
 * descriptor of a zApi::WholeFile. Writes that reach back before pendingAt_ go to the file at
 * once; Commit flushes the buffer and then publishes the file.
 */
#include "ByteSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "AtomicFile.h"
#include "HostError.h"
#include "os/HostOs.h"

namespace TlPryx {
namespace {

constexpr size_t kPendingBytes = size_t{1} << 20;

// `bytes` into `to` at `offset`, growing it with zeros as far as needed.
void Place(std::vector<uint8_t>& to, size_t offset, std::span<const uint8_t> bytes) {
  // resize value-initializes the new bytes, so a gap before offset holds zeros.
  if (to.size() < offset + bytes.size()) to.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), to.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

void MemorySink::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  Place(bytes_, static_cast<size_t>(offset), bytes);
}

FileSink::FileSink(std::filesystem::path path, bool staged, FileSyncer* syncer) : path_(std::move(path)) {
  if (staged) {
    staged_ = std::make_unique<StagedFile>(path_, syncer);
  } else {
    whole_ = std::make_unique<zApi::WholeFile>();
    if (whole_->Open(zApi::PathText(path_)) != zOK)
      throw HostError("cannot create a file beside " + Quoted(zApi::PathText(path_)) + ": " +
                      std::strerror(whole_->Error()));
  }
  pending_.reserve(kPendingBytes);
}

FileSink::~FileSink() = default;

void FileSink::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (offset < pendingAt_) {
    // Back over bytes already in the file (a header filled in at the end).
    const auto before = static_cast<size_t>(std::min<uint64_t>(bytes.size(), pendingAt_ - offset));
    Put(offset, bytes.first(before));
    bytes = bytes.subspan(before);
    offset = pendingAt_;
  }
  if (bytes.empty()) return;
  // An offset past the buffer's end leaves zeros between, through Place.
  Place(pending_, static_cast<size_t>(offset - pendingAt_), bytes);
  if (pending_.size() >= kPendingBytes) Flush();
}

void FileSink::Flush() {
  Put(pendingAt_, pending_);
  pendingAt_ += pending_.size();
  pending_.clear();
}

void FileSink::Put(uint64_t offset, std::span<const uint8_t> bytes) {
  if (staged_) {
    staged_->WriteAt(offset, bytes);
    return;
  }
  while (!bytes.empty()) {
    const long done = Os::WriteAt(whole_->Descriptor(), offset, bytes.data(), bytes.size());
    // Interrupted writes are retried; zero bytes written is reported as EIO.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0)
      throw HostError("cannot write " + Quoted(zApi::PathText(path_)) + ": " + std::strerror(done < 0 ? errno : EIO));
    bytes = bytes.subspan(static_cast<size_t>(done));
    offset += static_cast<uint64_t>(done);
  }
}

void FileSink::Commit() {
  // The buffered tail must reach the file before it is closed or committed.
  Flush();
  if (staged_) {
    staged_->Close();
  } else if (whole_->Commit() != zOK) {
    throw HostError("cannot write " + Quoted(zApi::PathText(path_)) + ": " + std::strerror(whole_->Error()));
  }
}

} // namespace TlPryx
