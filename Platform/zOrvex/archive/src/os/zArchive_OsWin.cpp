// Windows: file mappings (CreateFileMappingW, MapViewOfFile) and VirtualAlloc. libarchive on Windows
// converts the names given as UTF-8 itself, whatever the code page; there is no copy between files
// inside the system, so the caller writes.
#include "zArchive_Os.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <string>
#include <windows.h>

namespace zArchiveDetail::Os {

int OpenForReading(const char* path) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0) {
    errno = ENOENT;
    return -1;
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length);
  return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int Close(int fd) { return ::_close(fd); }

int RegularFileSize(int fd, uint64_t& size) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0) return -1;
  if (!(st.st_mode & _S_IFREG) || st.st_size < 0) return 0;
  size = static_cast<uint64_t>(st.st_size);
  return 1;
}

const unsigned char* MapForReading(int fd, size_t size) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  CloseHandle(mapping); // the view keeps the mapping
  if (!view) errno = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ENOMEM : EIO;
  return static_cast<const unsigned char*>(view);
}

void Unmap(const unsigned char* base, size_t) { UnmapViewOfFile(base); }

unsigned char* AllocateLarge(size_t size) {
  return static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

void FreeLarge(unsigned char* block, size_t) { VirtualFree(block, 0, MEM_RELEASE); }

long CopyFileRange(int, uint64_t, int, size_t) { return -1; }

long WriteSome(int fd, const void* data, size_t length) {
  return ::_write(fd, data, length > (1u << 30) ? (1u << 30) : static_cast<unsigned>(length));
}

int MakeReadableByAll(int) { return 0; }

Utf8Names::Utf8Names() = default;
Utf8Names::~Utf8Names() = default;
bool Utf8Names::Active() { return true; }

} // namespace zArchiveDetail::Os
