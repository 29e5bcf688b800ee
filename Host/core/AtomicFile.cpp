/*
 * Writes files whole or not at all in two ways. WriteFileAtomic hands the bytes to
 * zApi::WholeFile, which publishes them at Commit. StagedFile creates the target under its own
 * name and writes it with retried partial writes. At Close it either syncs and closes the
 * descriptor itself or hands it to a FileSyncer; until a Close succeeds, its destructor removes
 * the file, which is how WriteFileStaged loses a half-written file when Write or Close throws.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <zApi/zWholeFile.h>
#include <zApi/zSystemPath.h>

#include "FileSyncer.h"
#include "HostError.h"
#include "os/HostOs.h"

namespace TlPryx {

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  zApi::WholeFile file;
  // Read only when a message is built, so it reports the error of whichever call failed last.
  const auto reason = [&] { return zApi::ErrorText(file.Error()); };
  const zStatus opened = file.Open(zApi::PathText(path));
  if (opened == zERROR_TYPE) throw HostError("will not replace " + Quoted(zApi::PathText(path)) + ": it is not a regular file");
  if (opened != zOK) throw HostError("cannot create a file beside " + Quoted(zApi::PathText(path)) + ": " + reason());
  // Commit runs only after a Write that returned zOK, through the short-circuit of ||.
  if (file.Write(bytes.data(), bytes.size()) != zOK || file.Commit() != zOK)
    throw HostError("cannot write " + Quoted(zApi::PathText(path)) + ": " + reason());
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view text) {
  WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

StagedFile::StagedFile(std::filesystem::path path, FileSyncer* syncer) : path_(std::move(path)), syncer_(syncer) {
  fd_ = Os::CreateNewFile(path_);
  if (fd_ < 0) {
    // Saved first: building the message may change errno.
    const int error = errno;
    throw HostError("cannot create " + Quoted(zApi::PathText(path_)) + ": " + zApi::ErrorText(error));
  }
}

StagedFile::~StagedFile() {
  // closed_ is set only after a sync and close succeeded or the syncer took the descriptor; in
  // every other case the file is removed.
  if (closed_) return;
  if (fd_ >= 0) Os::Close(fd_);
  Os::RemoveFile(path_);
}

void StagedFile::Fail(int error) const {
  throw HostError("cannot write " + Quoted(zApi::PathText(path_)) + ": " + zApi::ErrorText(error));
}

void StagedFile::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) Fail(EBADF);
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked: with 10 bytes left and 4 done, the loop goes on
    // with the last 6.
    const long done = Os::WriteSome(fd_, data, left);
    if (done < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // No progress is treated as EIO, so the loop cannot spin forever.
    if (done == 0) Fail(EIO);
    data += done;
    left -= static_cast<size_t>(done);
  }
}

void StagedFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (fd_ < 0) Fail(EBADF);
  while (!bytes.empty()) {
    const long done = Os::WriteAt(fd_, offset, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (done == 0) Fail(EIO);
    bytes = bytes.subspan(static_cast<size_t>(done));
    offset += static_cast<uint64_t>(done);
  }
}

void StagedFile::Write(std::string_view text) {
  Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void StagedFile::Close() {
  if (fd_ < 0) Fail(EBADF);
  const int fd = fd_;
  // Cleared before any step that may throw, so the destructor never closes this descriptor a
  // second time.
  fd_ = -1;
  if (syncer_) {
    // Starts writing the bytes back now: the syncer's fsync then finds less to wait for.
    Os::StartWriteBack(fd);
    syncer_->Add(fd, path_); // takes the descriptor, also when it throws
    closed_ = true;
    return;
  }
  if (Os::SyncDescriptor(fd) != 0) {
    const int error = errno;
    Os::Close(fd);
    Fail(error);
  }
  if (Os::Close(fd) != 0) Fail(errno);
  closed_ = true;
}

void WriteFileStaged(const std::filesystem::path& path, std::span<const uint8_t> bytes, FileSyncer* syncer) {
  StagedFile file(path, syncer);
  file.Write(bytes);
  file.Close();
}

void WriteFileStaged(const std::filesystem::path& path, std::string_view text, FileSyncer* syncer) {
  WriteFileStaged(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), syncer);
}

} // namespace TlPryx
