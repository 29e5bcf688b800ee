// Files written whole or not at all, through zApi's whole-file writer (a hidden temporary file beside
// the target, published by rename once written and synced; removed on failure and on SIGINT/SIGTERM).
//
// Inside a folder that is itself published whole (OutputFolder's staging folder), a file need not be:
// a StagedFile is written under its own name, without a sync of its own (the folder is synced once,
// before it is published; each file is sent on its way to the disk when it is closed), and a file
// that was not closed whole is removed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace TlPryx {

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

class StagedFile {
public:
  // Creates `path`, which must not exist yet; HostError when it cannot.
  explicit StagedFile(std::filesystem::path path);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile(); // removes the file unless Close succeeded

  void Write(std::span<const uint8_t> bytes);
  void Write(std::string_view text);
  void Close();

private:
  [[noreturn]] void Fail(int error) const;

  std::filesystem::path path_;
  int fd_ = -1;
  bool closed_ = false;
};

// The whole of `bytes` as a new StagedFile.
void WriteFileStaged(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileStaged(const std::filesystem::path& path, std::string_view text);

} // namespace TlPryx
