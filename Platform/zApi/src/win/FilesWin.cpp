// Whole-file operations through the wide-character API.
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <windows.h>

#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zWholeFile.h>

#include "../ArrayObjects.h"
#include "../FileIo.h"
#include "../NativePath.h"
#include "WinText.h"

#include <fcntl.h>
#include <sys/stat.h>

using zapi::Fd;

namespace {

zStatus StatusOf(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? zERROR_NOT_FOUND : zERROR_IO;
}

// The attributes of a file or folder; INVALID_FILE_ATTRIBUTES when there is none.
DWORD Attributes(const std::string& native) {
  const std::wstring wide = zapi::win::WidePath(native);
  return wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
}

// Anything that exists and is not a folder counts as a file here.
bool IsFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

zStatus OpenForReading(const std::string& native, Fd& fd) {
  fd = Fd(zapi::OpenFile(native, _O_RDONLY, 0));
  // When the open fails on a file or on nothing at all, errno gives the status (ENOENT becomes
  // zERROR_NOT_FOUND); when something else, such as a folder, is there, it is an I/O error.
  if (!fd) return IsFile(Attributes(native)) || Attributes(native) == INVALID_FILE_ATTRIBUTES
                      ? zapi::ErrnoStatus(errno) : zERROR_IO;
  struct _stat64 info {};
  if (::_fstat64(fd.Get(), &info) != 0) return zERROR_IO;
  // A folder reached through the descriptor is refused as well.
  if (info.st_mode & _S_IFDIR) return zERROR_IO;
  return zOK;
}

// Streams the source in 64 KiB pieces into a WholeFile, so the target is replaced only at Commit.
// A read failure returns without the lambda below; the writer's destructor then discards its
// temporary file.
zStatus CopyNative(const std::string& from, const std::string& to) {
  Fd source;
  if (zStatus status = OpenForReading(from, source); status != zOK) return status;
  zApi::WholeFile writer;
  // errno as the writer met it, for the caller's message ("another program holds the file"): the
  // removal of its temporary file must not change it.
  const auto failed = [&writer](zStatus status) {
    const int error = writer.Error();
    writer.Discard();
    if (error != 0) errno = error;
    return status;
  };
  if (zStatus status = writer.Open(to); status != zOK) return failed(status);
  unsigned char chunk[1 << 16];
  for (;;) {
    zSize got = 0;
    if (zStatus status = zapi::ReadUpTo(source.Get(), chunk, sizeof chunk, &got); status != zOK) return status;
    if (got == 0) break;
    if (zStatus status = writer.Write(chunk, got); status != zOK) return failed(status);
  }
  if (zStatus status = writer.Commit(); status != zOK) return failed(status);
  return zOK;
}

} // namespace

zBool zFile_Exists(const char* path) {
  std::string native;
  if (zapi::Guard([&] { return zapi::NativePath(path, native); }) != zOK) return 0;
  return IsFile(Attributes(native));
}

zStatus zFile_Delete(const char* path) {
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    const std::wstring wide = zapi::win::WidePath(native);
    if (wide.empty()) return zERROR_NOT_FOUND;
    if (DeleteFileW(wide.c_str())) return zOK;
    const DWORD error = GetLastError();
    const DWORD attributes = Attributes(native);
    // The reason as POSIX gives it, for the caller's message: a folder is no file to delete.
    errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ? EISDIR
                : zapi::win::ErrnoOf(error);
    return StatusOf(error);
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
    const std::wstring wideSource = zapi::win::WidePath(source), wideTarget = zapi::win::WidePath(target);
    if (wideSource.empty()) return zERROR_NOT_FOUND;
    if (wideTarget.empty()) return zERROR_IO;
    // Another volume: the system copies and removes the source itself.
    if (MoveFileExW(wideSource.c_str(), wideTarget.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
      return zOK;
    // A failure counts as not found only when the source has vanished; anything else, a locked
    // target for one, is an I/O error.
    return Attributes(source) == INVALID_FILE_ATTRIBUTES ? zERROR_NOT_FOUND : zERROR_IO;
  });
}

zStatus zFile_Size(const char* path, z64u* size) {
  if (!size) return zERROR_PARAMETER;
  *size = 0;
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    const std::wstring wide = zapi::win::WidePath(native);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
      return wide.empty() ? zERROR_NOT_FOUND : StatusOf(GetLastError());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return zERROR_IO;
    *size = (static_cast<z64u>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return zOK;
  });
}

zStatus zFile_Save(const char* path, const void* data, zSize size) {
  // data may be null only with size 0, which saves an empty file.
  if (!data && size > 0) return zERROR_PARAMETER;
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    zApi::WholeFile writer;
    // On any failure before Commit the writer's destructor removes its temporary file, and the
    // file at path stays as it was.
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
    struct _stat64 info {};
    if (::_fstat64(fd.Get(), &info) != 0) return zERROR_IO;
    // Greater or equal, not greater: the array is one byte larger than the file, and hint + 1 must
    // still fit in zSize.
    if (static_cast<std::uintmax_t>(info.st_size) >= std::numeric_limits<zSize>::max()) return zERROR_MEMORY;
    zArray1 made = nullptr;
    const zSize hint = static_cast<zSize>(info.st_size);
    // The extra byte lets the first pass tell the end: a 100-byte file fills 100 of 101 bytes,
    // less than the room, and the loop ends; a file grown since _fstat64 fills the array, which
    // then doubles.
    if (zStatus status = zArray1_Construct(&made, z8u_Type(), hint + 1, alloc); status != zOK) return status;
    zapi::ObjectPtr array(made);
    zSize total = 0;
    for (;;) {
      const zSize room = zArray1_Count(array.get()) - total;
      zSize got = 0;
      const zStatus status =
          zapi::ReadUpTo(fd.Get(), static_cast<z8u*>(zArray1_Data(array.get())) + total, room, &got);
      total += got;
      if (status != zOK) return status;
      // A read shorter than the room means ReadUpTo met the end of the file.
      if (got < room) break;
      if (zStatus grown = zArray1_Resize(array.get(), zArray1_Count(array.get()) * 2); grown != zOK) return grown;
    }
    // The array shrinks to the bytes read and passes to the caller; on any earlier return
    // ObjectPtr frees it and *bytes stays null.
    if (zStatus status = zArray1_Resize(array.get(), total); status != zOK) return status;
    *bytes = array.release();
    return zOK;
  });
}
