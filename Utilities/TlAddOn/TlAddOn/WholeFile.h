// The one writer of the manager's files: zApi's WholeFile, a hidden temporary file beside the target,
// named for what it holds, synced and renamed over the target on Commit. A writer dropped before
// Commit leaves nothing; what a killed one left is removed by the next (its temporaries of this
// release, and those of earlier releases whose process is gone).
#pragma once
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <zApi/zWholeFile.h>

namespace TlAddOn {

class WholeFileWriter {
public:
  WholeFileWriter() = default;
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // A link at `target` is replaced, unless `throughLinks` asks for the file it leads to to be written.
  bool Open(const std::string& target, bool throughLinks = false);
  bool Write(const void* data, size_t size);
  bool Commit();

private:
  zApi::WholeFile file_;
  bool failed_ = false;
};

// Writes `bytes` as the whole of `path`.
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool throughLinks = false);

// What the manager asks of the file system, by UTF-8 names (the wide calls on Windows).
bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);
bool RemoveFile(const std::string& path);
// Opens `file` to read the file at `path` in binary mode.
void OpenForReading(std::ifstream& file, const std::string& path);
// The process's working folder ('/' between names), or "." when it cannot be read.
std::string CurrentFolder();
// The whole of a regular file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Enough of a file's identity to tell that it was written anew: the injector replaces a file by renaming
// a new one over it, and the clock moves between the two looks.
struct FileStamp {
  bool exists = false; // a regular file is there
  uint64_t device = 0;
  uint64_t file = 0; // the inode, the file index
  uint64_t size = 0;
  int64_t modified = 0; // the last write, in the finest unit the system keeps

  static FileStamp Of(const std::string& path);
  bool IsNewerThan(const FileStamp& before) const {
    if (!exists) return false;
    return !before.exists || device != before.device || file != before.file || size != before.size ||
           modified != before.modified;
  }
};

} // namespace TlAddOn
