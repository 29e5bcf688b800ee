// What tlpryx asks of the operating system, in one place: the POSIX and the Windows answers live in
// HostOsPosix.cpp and HostOsWin.cpp, one of which the build takes. Failures answer -1 or false with
// errno set, as the callers report strerror(errno).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

typedef struct tiff TIFF;
typedef struct TIFFOpenOptions TIFFOpenOptions;

namespace TlPryx::Os {

// TIFFOpenExt of a path of any name (the wide-character open on Windows).
TIFF* OpenTiff(const std::filesystem::path& path, const char* mode, TIFFOpenOptions* options);

// A new file for writing, never one that exists, not inherited by child processes.
int CreateNewFile(const std::filesystem::path& path);
// A file or folder opened only to be synced (SyncDescriptor); on Windows a folder answers -2: its
// entries are made durable by the moves that made them, and there is nothing to open.
int OpenForSync(const std::filesystem::path& path, bool folder);
long WriteSome(int fd, const void* data, size_t size);
// Writes some of `data` at `offset` of the file, wherever its position is (which may move).
long WriteAt(int fd, uint64_t offset, const void* data, size_t size);
int Close(int fd);
// Starts writing the file's bytes back without waiting (nothing where the system has no such call).
void StartWriteBack(int fd);
// Waits until the file's bytes are on the disk: fsync, FlushFileBuffers.
int SyncDescriptor(int fd);
int RemoveFile(const std::filesystem::path& path);

// `stem` with six letters or digits that make it unique, created as a folder (mode 0700 where there
// are modes); empty with errno on failure. Temporaries.cpp reads the six characters back.
std::filesystem::path MakeUniqueFolder(const std::filesystem::path& stem);
// Swaps two folders in one step; false with errno EINVAL where the file system or system cannot.
bool ExchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b);
// Renames a file or folder; false with errno on failure.
bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames a folder unless `to` exists (errno EEXIST then), in one step.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Whether this process may write to `path` (a folder: add and remove entries); false with errno.
bool CanWrite(const std::filesystem::path& path);

// The characters that separate a path's folders: "/", and "/\\" on Windows.
extern const char* const kPathSeparators;
// The file name start and ending of a tool library: "lib" and ".so", "" and ".dll".
extern const char* const kLibraryPrefix;
extern const char* const kLibrarySuffix;

// A loaded shared library: the handle, its symbols, closing it, and the loader's last error text.
void* OpenLibrary(const std::filesystem::path& path);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);
std::string LibraryError(const char* fallback);

// The processors this process may run on.
size_t UsableProcessors();
// Lowers the calling thread's priority a little: encoders make way for the tool's own threads.
void LowerThreadPriority();

// Keeps large buffers in the heap instead of mapping them anew (where the allocator can be told).
void KeepLargeBuffers();

// The folder of the running program.
std::filesystem::path ProgramFolder();
// Whether standard error is a terminal.
bool ErrorIsTerminal();
// The width, in columns, of the terminal or console standard error shows; 0 where it does not say.
size_t ErrorTerminalColumns();
// Standard output and error pass bytes as written: inventories and messages are the same on every
// system (Windows would turn "\n" into "\r\n").
void BinaryStandardStreams();

} // namespace TlPryx::Os
