// What the container asks of the operating system: files opened, sized and mapped for reading, large
// blocks of memory, copies between files, and UTF-8 names for libarchive. zArchive_OsPosix.cpp and
// zArchive_OsWin.cpp answer it; the build takes one. Failures answer -1 or null with errno set.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zArchiveDetail::Os {

// A folder may open (and then is no regular file) or fail with EISDIR, as the system allows.
int OpenForReading(const char* path);
int Close(int fd);
// 1 for a regular file (its size in `size`), 0 for anything else, -1 when it cannot be asked.
int RegularFileSize(int fd, uint64_t& size);
// The file's first `size` bytes, mapped read-only (or read into memory where a mapped file could not be
// replaced), or null; Unmap with the same size.
const unsigned char* MapForReading(int fd, size_t size);
void Unmap(const unsigned char* base, size_t size);
// Fresh memory for a large block (huge pages where the system offers them), or null.
unsigned char* AllocateLarge(size_t size);
void FreeLarge(unsigned char* block, size_t size);
// Copies `length` bytes at `from` of one file to the end of the other inside the system: the count
// copied, 0 or -1 when the system offers no such copy between these files (the caller writes).
long CopyFileRange(int source, uint64_t from, int target, size_t length);
long WriteSome(int fd, const void* data, size_t length);
// The published container is readable by everyone (mode 0644 where files have modes).
int MakeReadableByAll(int fd);

// While it lives, libarchive converts member names as UTF-8 on this thread.
class Utf8Names {
public:
  Utf8Names();
  ~Utf8Names();
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;
  // Whether names outside ASCII can be converted on this thread now.
  static bool Active();

private:
  void* previous_ = nullptr;
};

} // namespace zArchiveDetail::Os
