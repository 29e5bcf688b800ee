// The container object behind a zArchive handle, shared by the container and tar files.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <zOrvex/zArchive.h>

namespace zArchiveDetail {

// The first member of every container file; its name and content mark the file as one of ours.
inline constexpr std::string_view kMarkerName = ".zarchive";
inline constexpr std::string_view kMarkerData = "zOrvex archive container 1\n";

// A loaded container file, open and mapped read-only; the entries read from it are views into it.
struct FileSource {
  FileSource(int fileFd, const unsigned char* mapped, size_t mappedSize) : fd(fileFd), base(mapped), size(mappedSize) {}
  ~FileSource();
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  int fd;
  const unsigned char* base;
  size_t size;
};

// The bytes of one entry: exactly `size` bytes at `data`, kept alive by `owner` (the entry's own
// buffer, or the file it was read from, then also named by `file`).
struct Entry {
  std::string name;
  std::shared_ptr<const void> owner;
  const unsigned char* data = nullptr;
  size_t size = 0;
  const FileSource* file = nullptr;
};

// `size` bytes of fresh memory, or null.
std::shared_ptr<unsigned char> Allocate(size_t size);

// Entries in order with an index by name. Entries share or own their bytes, so growing or shrinking
// the list moves owners, never entry data.
struct Entries {
  std::vector<Entry> list;
  std::unordered_map<std::string, size_t> index;

  void Reindex(size_t from) {
    for (size_t i = from; i < list.size(); ++i) index[list[i].name] = i;
  }
};

// A regular file opened and mapped whole as one entry's bytes; zOK, or the failure status.
int MapFile(const char* path, Entry& out);

// Reads a container file; zOK and the entries, or the failure status.
int ReadContainer(const char* path, Entries& out);
// Writes the entries as a container file, whole or not at all; on failure `error` is the system's
// reason (an errno value, 0 when there is none).
int WriteContainer(const char* path, const Entries& entries, int& error);

} // namespace zArchiveDetail

struct zArchiveStruct final : zObjectStruct {
  zArchiveStruct() : zObjectStruct(zKIND_OTHER) {}
  zArchiveDetail::Entries entries;
};
