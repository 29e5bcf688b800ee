// Windows: files read into memory (VirtualAlloc) rather than mapped. libarchive on Windows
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
  // Shared for deletion too: a container saved over the one loaded replaces it while it is read, as
  // a rename does on POSIX systems.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      errno = EISDIR; // a folder cannot be opened as a file here; the caller tells folders from files
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
      errno = ENOENT;
    else if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
      errno = ENOMEM;
    else
      errno = EACCES;
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(file);
  return fd;
}

int Close(int fd) { return ::_close(fd); }

int RegularFileSize(int fd, uint64_t& size) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0) return -1;
  if (!(st.st_mode & _S_IFREG) || st.st_size < 0) return 0;
  size = static_cast<uint64_t>(st.st_size);
  return 1;
}

// The file is read into memory and let go at once, where POSIX systems map it: Windows replaces no
// file that is mapped or open, and the container saved over the one loaded must replace it. The
// descriptor then stands for the NUL device until it is closed.
const unsigned char* MapForReading(int fd, size_t size) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  auto* bytes = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!bytes) {
    errno = ENOMEM;
    return nullptr;
  }
  LARGE_INTEGER start{};
  bool read = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
  for (size_t done = 0; read && done < size;) {
    const DWORD chunk = static_cast<DWORD>(size - done > (1u << 30) ? (1u << 30) : size - done);
    DWORD n = 0;
    read = ReadFile(file, bytes + done, chunk, &n, nullptr) && n > 0;
    done += n;
  }
  const int nul = read ? ::_open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT) : -1;
  if (nul < 0 || ::_dup2(nul, fd) != 0) {
    if (nul >= 0) ::_close(nul);
    VirtualFree(bytes, 0, MEM_RELEASE);
    errno = EIO;
    return nullptr;
  }
  ::_close(nul);
  return bytes;
}

void Unmap(const unsigned char* base, size_t) { VirtualFree(const_cast<unsigned char*>(base), 0, MEM_RELEASE); }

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
