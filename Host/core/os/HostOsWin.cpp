// The Windows answers: wide-character paths throughout (in the "\\?\" form where they are long),
// FlushFileBuffers for fsync, MoveFileExW with write-through for renames, LoadLibraryExW for tool
// libraries.
#include "HostOs.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <tiffio.h>
#include <windows.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWinText.h>

namespace TlPryx::Os {

TIFF* OpenTiff(const std::filesystem::path& path, const char* mode, TIFFOpenOptions* options) {
  return TIFFOpenWExt(zApi::LongPath(path).c_str(), mode, options);
}

int CreateNewFile(const std::filesystem::path& path) {
  return ::_wopen(zApi::LongPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int OpenForSync(const std::filesystem::path& path, bool folder) {
  if (folder) return -2;
  return ::_wopen(zApi::LongPath(path).c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
}

long WriteSome(int fd, const void* data, size_t size) {
  return ::_write(fd, data, size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size));
}

long WriteAt(int fd, uint64_t offset, const void* data, size_t size) {
  if (::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  return WriteSome(fd, data, size);
}

int Close(int fd) { return fd == -2 ? 0 : ::_close(fd); }
void StartWriteBack(int) {}

int SyncDescriptor(int fd) {
  if (fd == -2) return 0;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (FlushFileBuffers(handle)) return 0;
  errno = zApi::win::ErrnoOf(GetLastError());
  return -1;
}

int RemoveFile(const std::filesystem::path& path) {
  if (DeleteFileW(zApi::LongPath(path).c_str())) return 0;
  errno = zApi::win::ErrnoOf(GetLastError());
  return -1;
}

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& stem) {
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned long long> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Six characters as mkdtemp makes them, so that a later run reads the name the same way.
    unsigned long long mix = (GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32)) +
                             counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
    std::filesystem::path path = stem;
    std::wstring suffix;
    for (int i = 0; i < 6; ++i, mix /= 62) suffix += kChars[mix % 62];
    path += suffix;
    if (CreateDirectoryW(zApi::LongPath(path).c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      errno = zApi::win::ErrnoOf(GetLastError());
      return {};
    }
  }
  errno = EEXIST;
  return {};
}

bool ExchangeFolders(const std::filesystem::path&, const std::filesystem::path&) {
  errno = EINVAL;
  return false;
}

bool Rename(const std::filesystem::path& fromPath, const std::filesystem::path& toPath) {
  const std::filesystem::path from = zApi::LongPath(fromPath), to = zApi::LongPath(toPath);
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DWORD error = GetLastError();
  // As rename() does, a folder takes the place of an empty one (the folder made to hold old outputs).
  const DWORD fromKind = GetFileAttributesW(from.c_str()), toKind = GetFileAttributesW(to.c_str());
  if (fromKind != INVALID_FILE_ATTRIBUTES && toKind != INVALID_FILE_ATTRIBUTES &&
      (fromKind & toKind & FILE_ATTRIBUTE_DIRECTORY) && RemoveDirectoryW(to.c_str())) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    error = GetLastError();
    CreateDirectoryW(to.c_str(), nullptr);
  }
  errno = zApi::win::ErrnoOf(error);
  return false;
}

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(zApi::LongPath(from).c_str(), zApi::LongPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  errno = zApi::win::ErrnoOf(GetLastError());
  return false;
}

// The read-only attribute; a folder's own entries are governed by its access list, which _waccess
// does not read.
bool CanWrite(const std::filesystem::path& path) { return ::_waccess(zApi::LongPath(path).c_str(), 2) == 0; }

const char* const kPathSeparators = "/\\";
const char* const kLibraryPrefix = "";
const char* const kLibrarySuffix = ".dll";

void* OpenLibrary(const std::filesystem::path& path) {
  // Libraries the tool library needs are looked up beside it, beside the program and in the system's
  // folders only: never in the current folder or along PATH, where anyone could have put one.
  return reinterpret_cast<void*>(LoadLibraryExW(zApi::LongPath(std::filesystem::absolute(path)).c_str(), nullptr,
                                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
}

void* LibrarySymbol(void* library, const char* name) {
  SetLastError(0);
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string LibraryError(const char* fallback) {
  const DWORD error = GetLastError();
  if (error == 0) return fallback;
  char* text = nullptr;
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text ? std::string(text, length) : std::string(fallback);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message + " (error " + std::to_string(error) + ")";
}

size_t UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  size_t count = 0;
  for (; process; process &= process - 1) ++count;
  return count;
}

void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

// The Windows heap has no such settings.
void KeepLargeBuffers() {}

std::filesystem::path ProgramFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      errno = zApi::win::ErrnoOf(GetLastError());
      return {};
    }
    if (length < buffer.size()) {
      const std::filesystem::path program = buffer.substr(0, length); // wide text, as the system gave it
      return program.parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool ErrorIsTerminal() { return ::_isatty(_fileno(stderr)) != 0; }

// The console's window, not its buffer: the buffer is often far wider than what shows.
size_t ErrorTerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<size_t>(columns) : 0;
}

void BinaryStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
}

} // namespace TlPryx::Os
