/*
 * Thin POSIX wrappers, some of them Linux-only (sync_file_range, renameat2, sched_getaffinity,
 * gettid, /proc/self/exe). Most return the system call's own result and leave errno as the call
 * set it. The only state shared between calls is the loader's error text, which LibrarySymbol
 * clears and LibraryError reads.
 */
#include "HostOs.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

namespace TlPryx::Os {

TIFF* OpenTiff(const std::filesystem::path& path, const char* mode, TIFFOpenOptions* options) {
  return TIFFOpenExt(path.c_str(), mode, options);
}

int CreateNewFile(const std::filesystem::path& path) {
  // With O_CREAT, O_EXCL makes the open fail with EEXIST when the path already exists. The umask
  // narrows 0666.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int OpenForSync(const std::filesystem::path& path, bool folder) {
  // O_DIRECTORY makes the open fail when a folder is asked for and the path is not one.
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
}

long WriteSome(int fd, const void* data, size_t size) { return static_cast<long>(::write(fd, data, size)); }
long WriteAt(int fd, uint64_t offset, const void* data, size_t size) {
  return static_cast<long>(::pwrite(fd, data, size, static_cast<off_t>(offset)));
}
int Close(int fd) { return ::close(fd); }
// A length of 0 covers everything from the offset to the end of the file. The result is not
// checked.
void StartWriteBack(int fd) { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }
int SyncDescriptor(int fd) { return ::fsync(fd); }
int RemoveFile(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& stem) {
  // mkdtemp replaces the trailing XXXXXX in place, which is why the name is copied into a writable
  // string first.
  std::string text = stem.string() + "XXXXXX";
  if (!::mkdtemp(text.data())) return {};
  return text;
}

bool ExchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool CanWrite(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

const char* const kPathSeparators = "/";
const char* const kLibraryPrefix = "lib";
const char* const kLibrarySuffix = ".so";

void* OpenLibrary(const std::filesystem::path& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* LibrarySymbol(void* library, const char* name) {
  ::dlerror();
  return ::dlsym(library, name);
}

void CloseLibrary(void* library) { ::dlclose(library); }

std::string LibraryError(const char* fallback) {
  const char* text = ::dlerror();
  // dlerror returns null when no error has happened since it was last read.
  return text ? text : fallback;
}

size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity cannot be read, one processor is assumed.
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set)) : 1;
}

// On Linux, passing a thread id to setpriority changes that thread alone; its nice value becomes
// 5.
void LowerThreadPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5); }

// A replay makes and drops buffers of a surface's size for every part, in the tool and in the writers.
// Kept in the heap rather than mapped anew each time, they are not faulted in page by page again.
// The heap keeps its high-water mark, which does not grow with the length of the run.
void KeepLargeBuffers() {
  // Blocks up to 16 MiB come from the heap rather than their own mapping. Free memory at the top
  // is returned only past 128 MiB, and each heap growth asks for 16 MiB more.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
}

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    errno = error.value();
    return {};
  }
  return self.parent_path();
}

bool ErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

size_t ErrorTerminalColumns() {
  struct winsize size {};
  // ioctl fails when standard error is not a terminal, and the answer is then 0.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// POSIX streams never translate line ends.
void BinaryStandardStreams() {}

} // namespace TlPryx::Os
