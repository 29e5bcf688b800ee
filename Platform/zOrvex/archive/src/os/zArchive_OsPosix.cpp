/*
 * Answers the operating-system layer with POSIX calls: descriptors from open and fstat, files
 * mapped private and read-only, large blocks as anonymous mappings advised toward huge pages,
 * kernel copies through copy_file_range, and a per-thread C.UTF-8 locale that Utf8Names puts in
 * place and takes back. Failures pass the call's -1 or null through, with errno as the call left
 * it.
 */
#include "zArchive_Os.h"

#include <cerrno>
#include <fcntl.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zArchiveDetail::Os {

// O_NONBLOCK: opening a FIFO for reading would wait for a writer for ever; what opens is checked to be
// a regular file before it is read, and reads of regular files ignore the flag.
int OpenForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK); }
int Close(int fd) { return ::close(fd); }

int RegularFileSize(int fd, uint64_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  // A negative st_size counts as not regular, so the cast below never wraps to a huge size.
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  size = static_cast<uint64_t>(st.st_size);
  return 1;
}

const unsigned char* MapForReading(int fd, size_t size) {
  // mmap refuses a zero length; MapFile and ReadContainer never ask for one.
  void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  return base == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(base);
}

void Unmap(const unsigned char* base, size_t size) { ::munmap(const_cast<unsigned char*>(base), size); }

unsigned char* AllocateLarge(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  ::madvise(p, size, MADV_HUGEPAGE);
  return static_cast<unsigned char*>(p);
}

void FreeLarge(unsigned char* block, size_t size) { ::munmap(block, size); }

long CopyFileRange(int source, uint64_t from, int target, size_t length) {
  for (;;) {
    // Reset on every try, since copy_file_range advances it; the target offset is null, so the
    // bytes land at the target's own file position, which then moves on.
    loff_t at = static_cast<loff_t>(from);
    const ssize_t n = ::copy_file_range(source, &at, target, nullptr, length, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long WriteSome(int fd, const void* data, size_t length) {
  for (;;) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

int MakeReadableByAll(int fd) { return ::fchmod(fd, 0644); }

Utf8Names::Utf8Names() {
  // Made once and shared by all threads; when newlocale fails, previous_ stays null and the thread
  // keeps the locale it had.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8) previous_ = ::uselocale(utf8);
}

Utf8Names::~Utf8Names() {
  if (previous_) ::uselocale(static_cast<locale_t>(previous_));
}

// uselocale(nullptr) only asks; LC_GLOBAL_LOCALE means the thread has no locale of its own.
bool Utf8Names::Active() { return ::uselocale(static_cast<locale_t>(nullptr)) != LC_GLOBAL_LOCALE; }

} // namespace zArchiveDetail::Os
