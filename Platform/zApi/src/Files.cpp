// Whole-file operations.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zWholeFile.h>

#include "ArrayObjects.h"
#include "FileIo.h"
#include "NativePath.h"

using zapi::Fd;

namespace {

// O_NONBLOCK: a FIFO would hold the open until a writer came; only a regular file is read, and its
// reads ignore the flag.
zStatus OpenForReading(const std::string& native, Fd& fd) {
  // O_CLOEXEC matches what OpenFile adds. A missing file gives zERROR_NOT_FOUND.
  fd = Fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return zapi::ErrnoStatus(errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return zERROR_IO;
  // A folder opens read-only without error, so it is rejected here as zERROR_IO. Other non-regular
  // files, such as FIFOs and devices, give zERROR_TYPE with errno set to EINVAL.
  if (S_ISDIR(info.st_mode)) return zERROR_IO;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return zERROR_TYPE;
  }
  return zOK;
}

// Streams the source in 64 KiB chunks through a WholeFile writer. Any failed open, read or write
// returns before Commit is called.
zStatus CopyNative(const std::string& from, const std::string& to) {
  Fd source;
  if (zStatus status = OpenForReading(from, source); status != zOK) return status;
  zApi::WholeFile writer;
  if (zStatus status = writer.Open(to); status != zOK) return status;
  unsigned char chunk[1 << 16];
  for (;;) {
    zSize got = 0;
    if (zStatus status = zapi::ReadUpTo(source.Get(), chunk, sizeof chunk, &got); status != zOK) return status;
    if (got == 0) break;
    if (zStatus status = writer.Write(chunk, got); status != zOK) return status;
  }
  return writer.Commit();
}

} // namespace

zBool zFile_Exists(const char* path) {
  std::string native;
  // Any path the conversion rejects counts as absent. stat follows links, so a link to a regular
  // file counts as existing.
  if (zapi::Guard([&] { return zapi::NativePath(path, native); }) != zOK) return 0;
  struct stat info {};
  return ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

zStatus zFile_Delete(const char* path) {
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    // unlink removes a link itself, not its target. A folder fails and maps to zERROR_IO.
    return ::unlink(native.c_str()) == 0 ? zOK : zapi::ErrnoStatus(errno);
  });
}

zStatus zFile_Copy(const char* from, const char* to) {
  return zapi::Guard([&] {
    std::string source, target;
    if (zStatus status = zapi::NativePath(from, source); status != zOK) return status;
    if (zStatus status = zapi::NativePath(to, target); status != zOK) return status;
    return CopyNative(source, target);
  });
}

zStatus zFile_Move(const char* from, const char* to) {
  return zapi::Guard([&] {
    std::string source, target;
    if (zStatus status = zapi::NativePath(from, source); status != zOK) return status;
    if (zStatus status = zapi::NativePath(to, target); status != zOK) return status;
    // On one file system, rename replaces an existing target in a single step.
    if (::rename(source.c_str(), target.c_str()) == 0) return zOK;
    // For any failure other than a cross-device move, lstat tells a missing source
    // (zERROR_NOT_FOUND) from everything else (zERROR_IO).
    if (errno != EXDEV) {
      struct stat info {};
      return ::lstat(source.c_str(), &info) != 0 ? zERROR_NOT_FOUND : zERROR_IO;
    }
    // Another file system: copy whole, then drop the source.
    if (zStatus status = CopyNative(source, target); status != zOK) return status;
    // The copy is complete before the source is removed. If the unlink fails, both files exist and
    // zERROR_IO is returned.
    return ::unlink(source.c_str()) == 0 ? zOK : zERROR_IO;
  });
}

zStatus zFile_Size(const char* path, z64u* size) {
  if (!size) return zERROR_PARAMETER;
  *size = 0;
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return zapi::ErrnoStatus(errno);
    // Folders and special files report no size: the result is zERROR_IO with *size left at 0.
    if (!S_ISREG(info.st_mode)) return zERROR_IO;
    *size = static_cast<z64u>(info.st_size);
    return zOK;
  });
}

// Open, one Write, then Commit on a WholeFile writer. Any failing step returns before Commit.
zStatus zFile_Save(const char* path, const void* data, zSize size) {
  if (!data && size > 0) return zERROR_PARAMETER;
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    zApi::WholeFile writer;
    if (zStatus status = writer.Open(native); status != zOK) return status;
    if (zStatus status = writer.Write(data, size); status != zOK) return status;
    return writer.Commit();
  });
}

zStatus zFile_Load(const char* path, zArray1* bytes, zAlloc alloc) {
  if (!bytes) return zERROR_PARAMETER;
  *bytes = nullptr;
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    Fd fd;
    if (zStatus status = OpenForReading(native, fd); status != zOK) return status;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return zERROR_IO;
    // A file the size type cannot count (4 GiB or more on 32-bit targets) cannot be held; its size
    // would wrap around to a small hint.
    if (static_cast<std::uintmax_t>(info.st_size) >= std::numeric_limits<zSize>::max()) return zERROR_MEMORY;
    // The size is only a hint: the file may change while it is read, and /proc files report 0.
    zArray1 made = nullptr;
    const zSize hint = static_cast<zSize>(info.st_size);
    // The array is one byte larger than the hint, so a file that matches its hint fills less than
    // the room and one read ends the loop. Example: a 100-byte file gets 101 bytes, the read
    // returns 100 < 101, and reading stops. A /proc file reporting 0 starts at 1 byte and doubles.
    if (zStatus status = zArray1_Construct(&made, z8u_Type(), hint + 1, alloc); status != zOK) return status;
    // ObjectPtr destroys the array on every early return. Only the release at the end hands it to
    // the caller.
    zapi::ObjectPtr array(made);
    zSize total = 0;
    for (;;) {
      const zSize room = zArray1_Count(array.get()) - total;
      zSize got = 0;
      const zStatus status =
          zapi::ReadUpTo(fd.Get(), static_cast<z8u*>(zArray1_Data(array.get())) + total, room, &got);
      total += got;
      if (status != zOK) return status;
      // A short read means end of file. A full read may mean more data, so the array doubles and
      // reading resumes at total.
      if (got < room) break;
      if (zStatus grown = zArray1_Resize(array.get(), zArray1_Count(array.get()) * 2); grown != zOK) return grown;
    }
    // Shrinks the array to the bytes actually read, removing the spare room.
    if (zStatus status = zArray1_Resize(array.get(), total); status != zOK) return status;
    *bytes = array.release();
    return zOK;
  });
}
