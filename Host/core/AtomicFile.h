// Files written whole or not at all, through zApi's whole-file writer (a hidden temporary file beside
// the target, published by rename once written and synced; removed on failure and on SIGINT/SIGTERM).
//
// Inside a folder that is itself published whole (OutputFolder's staging folder), a file need not be:
// a StagedFile is written under its own name and removed unless it was closed whole. At Close it is
// synced: handed to the folder's FileSyncer, which syncs it while the run goes on, or at once when
// there is none.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace TlPryx {

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

class FileSyncer;

class StagedFile {
public:
  // Creates `path`, which must not exist yet; HostError when it cannot.
  explicit StagedFile(std::filesystem::path path, FileSyncer* syncer = nullptr);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile(); // removes the file unless Close succeeded

  void Write(std::span<const uint8_t> bytes);
  void Write(std::string_view text);
  // `bytes` at `offset`, over what was written or past its end; Write then goes on from anywhere.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  void Close();

private:
  [[noreturn]] void Fail(int error) const;

  std::filesystem::path path_;
  FileSyncer* syncer_;
  int fd_ = -1;
  bool closed_ = false;
};

// The whole of `bytes` as a new StagedFile.
void WriteFileStaged(const std::filesystem::path& path, std::span<const uint8_t> bytes, FileSyncer* syncer = nullptr);
void WriteFileStaged(const std::filesystem::path& path, std::string_view text, FileSyncer* syncer = nullptr);

} // namespace TlPryx
