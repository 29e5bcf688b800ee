// Where an encoder's bytes go as it makes them: memory, or a file being written. Addressed by
// position, since libtiff goes back to fill in its header once its directory is written; the other
// encoders only append.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace zApi {
class WholeFile;
}

namespace TlPryx {

class FileSyncer;
class StagedFile;

class ByteSink {
public:
  virtual ~ByteSink() = default;
  // `bytes` at `offset`: over bytes already written, or past the end (the gap then holds zeros).
  virtual void WriteAt(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  virtual uint64_t Size() const = 0;
  void Append(std::span<const uint8_t> bytes) { WriteAt(Size(), bytes); }
};

class MemorySink final : public ByteSink {
public:
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes) override;
  uint64_t Size() const override { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
  std::vector<uint8_t> bytes_;
};

// A file written whole or not at all: a StagedFile inside a staged folder, a zApi::WholeFile
// otherwise. Bytes reach it through a buffer of a megabyte; nothing is published unless Commit
// succeeds. HostError on failure.
class FileSink final : public ByteSink {
public:
  FileSink(std::filesystem::path path, bool staged, FileSyncer* syncer);
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() override;

  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes) override;
  uint64_t Size() const override { return pendingAt_ + pending_.size(); }
  void Commit();

private:
  void Flush();
  void Put(uint64_t offset, std::span<const uint8_t> bytes);

  std::filesystem::path path_;
  std::unique_ptr<zApi::WholeFile> whole_;
  std::unique_ptr<StagedFile> staged_;
  std::vector<uint8_t> pending_; // the file's bytes from pendingAt_ on, not yet written
  uint64_t pendingAt_ = 0;
};

} // namespace TlPryx
