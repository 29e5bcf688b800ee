// The container on disk: a POSIX tar (pax) file read and written through libarchive.
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <zApi/zWholeFile.h>

#include "zArchive_Detail.h"
#include "os/zArchive_Os.h"

namespace zArchiveDetail {

namespace {

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ReadPtr = std::unique_ptr<archive, ReadFree>;
using WritePtr = std::unique_ptr<archive, WriteFree>;
using EntryPtr = std::unique_ptr<archive_entry, EntryFree>;

// A file descriptor closed on every path; Close() reports whether the close succeeded.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) Os::Close(fd_);
  }
  int Get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return Os::Close(fd) == 0;
  }
  void Release() { fd_ = -1; }

private:
  int fd_;
};

// Names in the container are UTF-8, whatever the program's locale (often none: "C", ASCII only):
// libarchive converts names through the thread's locale, so a UTF-8 one is put in place while the
// container is read or written.
using Os::Utf8Names;

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The member's name; "" when it has none.
const char* EntryName(archive_entry* e) {
  const char* name = archive_entry_pathname_utf8(e);
  if (!name) name = archive_entry_pathname(e);
  return name ? name : "";
}

// The bytes of one entry. A tar file holds them in one piece, so the entry becomes a view into the
// mapped file; should a reader ever hand them over in pieces, they are copied together.
int ReadEntry(archive* a, archive_entry* e, const std::shared_ptr<const FileSource>& file, Entry& out) {
  const size_t fileSize = file->size;
  if (archive_entry_filetype(e) != AE_IFREG || !archive_entry_size_is_set(e)) return zERROR_FORMAT;
  const char* name = EntryName(e);
  const la_int64_t size = archive_entry_size(e);
  if (!*name || size < 0 || static_cast<uint64_t>(size) > fileSize) return zERROR_FORMAT;
  out.name = name;
  out.size = static_cast<size_t>(size);
  if (out.size == 0) return zOK;

  const void* block = nullptr;
  size_t length = 0;
  la_int64_t offset = 0;
  int r = archive_read_data_block(a, &block, &length, &offset);
  const auto* at = static_cast<const unsigned char*>(block);
  if (r == ARCHIVE_OK && offset == 0 && length == out.size && at >= file->base &&
      at + length <= file->base + fileSize) {
    out.data = at;
    out.owner = file;
    out.file = file.get();
    return zOK;
  }
  std::shared_ptr<unsigned char> copy = Allocate(out.size);
  if (!copy) return zERROR_MEMORY;
  size_t total = 0;
  for (; r == ARCHIVE_OK; r = archive_read_data_block(a, &block, &length, &offset)) {
    if (offset != static_cast<la_int64_t>(total) || length > out.size - total) return zERROR_FORMAT;
    std::memcpy(copy.get() + total, block, length);
    total += length;
  }
  if (r != ARCHIVE_EOF || total != out.size) return zERROR_FORMAT;
  out.data = copy.get();
  out.owner = std::move(copy);
  return zOK;
}

bool IsMarker(const Entry& e) {
  return e.name == kMarkerName && e.size == kMarkerData.size() && std::memcmp(e.data, kMarkerData.data(), e.size) == 0;
}

int WriteEntry(archive* a, std::string_view name, const unsigned char* data, size_t size) {
  // Without a UTF-8 locale libarchive could not convert the name (and would crash on it).
  if (!Utf8Names::Active() && !IsAscii(name)) return zERROR_PARAMETER;
  EntryPtr e(archive_entry_new());
  if (!e) return zERROR_MEMORY;
  const std::string pathname(name);
  archive_entry_set_pathname_utf8(e.get(), pathname.c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0644);
  archive_entry_set_size(e.get(), static_cast<la_int64_t>(size));
  archive_entry_set_mtime(e.get(), 0, 0);
  archive_entry_set_uid(e.get(), 0);
  archive_entry_set_gid(e.get(), 0);
  if (archive_write_header(a, e.get()) != ARCHIVE_OK) return zERROR_IO;
  size_t done = 0;
  while (done < size) {
    const la_ssize_t n = archive_write_data(a, data + done, size - done);
    if (n <= 0) return zERROR_IO;
    done += static_cast<size_t>(n);
  }
  return zOK;
}

// Where the container file goes. Entry bytes that come from a loaded file are copied file to file in
// the kernel; they need not pass through this process.
struct Output {
  int fd = -1;
  const FileSource* source = nullptr; // of the entry being written
};

la_ssize_t WriteOut(archive* a, void* client, const void* buffer, size_t length) {
  const auto* out = static_cast<const Output*>(client);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  const FileSource* src = out->source;
  if (src && bytes >= src->base && bytes + length <= src->base + src->size) {
    while (done < length) {
      const long n = Os::CopyFileRange(src->fd, static_cast<uint64_t>(bytes - src->base + done), out->fd, length - done);
      if (n <= 0) break; // not offered between these files: the rest is written plainly
      done += static_cast<size_t>(n);
    }
  }
  while (done < length) {
    const long n = Os::WriteSome(out->fd, bytes + done, length - done);
    if (n <= 0) {
      archive_set_error(a, errno, "write failed");
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<la_ssize_t>(length);
}

} // namespace

FileSource::~FileSource() {
  Os::Unmap(base, size);
  Os::Close(fd);
}

std::shared_ptr<unsigned char> Allocate(size_t size) {
  constexpr size_t kLarge = size_t{2} << 20;
  if (size < kLarge) {
    unsigned char* p = new (std::nothrow) unsigned char[size ? size : 1];
    return p ? std::shared_ptr<unsigned char>(p, std::default_delete<unsigned char[]>()) : nullptr;
  }
  // Large blocks in huge pages where the system offers them: far fewer faults to fill them.
  unsigned char* p = Os::AllocateLarge(size);
  if (!p) return nullptr;
  return std::shared_ptr<unsigned char>(p, [size](unsigned char* q) { Os::FreeLarge(q, size); });
}

int MapFile(const char* path, Entry& out) {
  Fd fd(Os::OpenForReading(path));
  if (fd.Get() < 0) return errno == ENOENT || errno == ENOTDIR ? zERROR_NOT_FOUND : zERROR_IO;
  uint64_t fileSize = 0;
  if (Os::RegularFileSize(fd.Get(), fileSize) != 1) return zERROR_IO;
  if (fileSize > SIZE_MAX) return zERROR_MEMORY;
  const auto size = static_cast<size_t>(fileSize);
  if (size == 0) {
    std::shared_ptr<unsigned char> none = Allocate(0);
    if (!none) return zERROR_MEMORY;
    out.data = none.get();
    out.owner = std::move(none);
    out.size = 0;
    return zOK;
  }
  const unsigned char* base = Os::MapForReading(fd.Get(), size);
  if (!base) return errno == ENOMEM ? zERROR_MEMORY : zERROR_IO;
  std::shared_ptr<const FileSource> file;
  try {
    file = std::make_shared<const FileSource>(fd.Get(), base, size);
  } catch (...) {
    Os::Unmap(base, size);
    throw;
  }
  fd.Release();
  out.data = file->base;
  out.size = size;
  out.file = file.get();
  out.owner = std::move(file);
  return zOK;
}

int ReadContainer(const char* path, Entries& out) {
  const Utf8Names names;
  Fd fd(Os::OpenForReading(path));
  if (fd.Get() < 0 && errno == EISDIR) return zERROR_FORMAT; // a folder, as one that opens below
  if (fd.Get() < 0) return errno == ENOENT || errno == ENOTDIR ? zERROR_NOT_FOUND : zERROR_IO;
  uint64_t bytes = 0;
  const int regular = Os::RegularFileSize(fd.Get(), bytes);
  if (regular < 0) return zERROR_IO;
  if (regular == 0 || bytes == 0) return zERROR_FORMAT;
  if (bytes > SIZE_MAX) return zERROR_MEMORY;
  const auto fileSize = static_cast<size_t>(bytes);
  // Entries are read from the mapped file as they are needed: loading touches only the headers.
  const unsigned char* base = Os::MapForReading(fd.Get(), fileSize);
  if (!base) return zERROR_IO;
  std::shared_ptr<const FileSource> file;
  try {
    file = std::make_shared<const FileSource>(fd.Get(), base, fileSize);
  } catch (...) {
    Os::Unmap(base, fileSize);
    throw;
  }
  fd.Release();
  ReadPtr a(archive_read_new());
  if (!a) return zERROR_MEMORY;
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), const_cast<unsigned char*>(file->base), fileSize) != ARCHIVE_OK)
    return zERROR_FORMAT;

  Entries entries;
  bool marked = false;
  // Once the marker has been read, the file is a container: whatever is wrong after it is damage.
  const auto damaged = [&](int status) { return marked && status == zERROR_FORMAT ? zERROR_ARCHIVE_DAMAGED : status; };
  la_int64_t lastEnd = 0; // where the last member's data ends
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return damaged(zERROR_FORMAT);
    Entry entry;
    // Nothing but a regular file can be a container's marker, so an early look spares reading the
    // whole of a foreign archive.
    if (!marked && EntryName(e) != kMarkerName) return zERROR_FORMAT;
    const int status = ReadEntry(a.get(), e, file, entry);
    if (status != zOK) return damaged(status);
    if (archive_read_data_skip(a.get()) != ARCHIVE_OK) return damaged(zERROR_FORMAT);
    lastEnd = archive_filter_bytes(a.get(), -1);
    if (!marked) {
      if (!IsMarker(entry)) return zERROR_FORMAT;
      marked = true;
      continue;
    }
    if (entry.name == kMarkerName || entries.index.count(entry.name)) return zERROR_ARCHIVE_DAMAGED;
    entries.index.emplace(entry.name, entries.list.size());
    entries.list.push_back(std::move(entry));
  }
  if (!marked) return zERROR_FORMAT;
  // The two zero records that end an archive: without them the file was cut at a member boundary.
  if (archive_filter_bytes(a.get(), -1) - lastEnd < 1024) return zERROR_ARCHIVE_DAMAGED;
  out = std::move(entries);
  return zOK;
}

int WriteContainer(const char* path, const Entries& entries, int& error) {
  const Utf8Names names;
  error = 0;
  zApi::WholeFile file;
  if (file.Open(path) != zOK) {
    error = file.Error();
    return zERROR_IO;
  }
  // A container saved over another keeps that one's mode (and owner); a new one is readable by all.
  if (!file.ReplacesExisting() && Os::MakeReadableByAll(file.Descriptor()) != 0) {
    error = errno;
    return zERROR_IO;
  }

  WritePtr a(archive_write_new());
  if (!a) return zERROR_MEMORY;
  // Unblocked output: entry bytes go to the file as they are, without a copy through a block buffer,
  // and nothing pads the file after the end-of-archive records.
  if (archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
      archive_write_set_bytes_per_block(a.get(), 0) != ARCHIVE_OK)
    return zERROR_IO;
  Output output;
  output.fd = file.Descriptor();
  if (archive_write_open(a.get(), &output, nullptr, WriteOut, nullptr) != ARCHIVE_OK) return zERROR_IO;
  int status =
      WriteEntry(a.get(), kMarkerName, reinterpret_cast<const unsigned char*>(kMarkerData.data()), kMarkerData.size());
  for (size_t i = 0; status == zOK && i < entries.list.size(); ++i) {
    const Entry& e = entries.list[i];
    output.source = e.file;
    status = WriteEntry(a.get(), e.name, e.data, e.size);
  }
  if (status == zOK && archive_write_close(a.get()) != ARCHIVE_OK) status = zERROR_IO;
  if (status != zOK) {
    error = archive_errno(a.get());
    return status;
  }
  if (file.Commit() != zOK) {
    error = file.Error();
    return zERROR_IO;
  }
  return zOK;
}

} // namespace zArchiveDetail
