/*
 * POSIX versions of the file-system queries WholeFile.h declares. stat tells regular files from
 * folders, and FileStamp keeps a regular file's device, inode, size and write time for a later
 * comparison.
 */
#include "WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TlAddOn {

// stat follows links, so a link to a regular file counts as one. An empty path is false without a
// system call.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void OpenForReading(std::ifstream& file, const std::string& path) { file.open(path, std::ios::binary | std::ios::in); }

// The result is "." whenever getcwd fails, for example on a path longer than 4096 bytes.
std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

// The regular-file check comes first, so a FIFO or a folder is never opened. bad() catches a
// failed read, while reaching the end is normal.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  if (!IsRegularFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

FileStamp FileStamp::Of(const std::string& path) {
  struct stat info {};
  FileStamp stamp;
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.file = static_cast<uint64_t>(info.st_ino);
  stamp.size = static_cast<uint64_t>(info.st_size);
  // The value is in nanoseconds since the epoch: 1 s and 5 ns give 1000000005.
  stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

} // namespace TlAddOn
