#include <zApi/zWholeFile.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <utility>

#include <zApi/zLock.h>

#include "FileIo.h"

namespace zApi {
namespace {

// Longest part of the target's name kept in the temporary name: the whole stays within NAME_MAX.
constexpr size_t kNameKept = 200;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails just the same when the target exists.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// The file a chain of symbolic links at `path` leads to (`path` itself when it is no link); empty
// with `error` set for a loop or an unreadable link.
std::string FollowLinks(const std::string& path, int& error) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      error = n < 0 ? errno : ENAMETOOLONG;
      return {};
    }
    link.resize(static_cast<size_t>(n));
    at = !link.empty() && link.front() == '/' ? link : FolderOf(at) + link;
  }
  error = ELOOP;
  return {};
}

// Why `path` may not be replaced by a file (0 when it may): only a regular file is, or nothing; a link
// itself where links are not followed.
int NotReplaceable(const std::string& path, bool throughLinks) noexcept {
  struct stat st {};
  if ((throughLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 || S_ISREG(st.st_mode) ||
      S_ISLNK(st.st_mode))
    return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

// Gives the new file the mode and owner of the one it replaces.
void KeepModeAndOwner(int fd, const struct stat& existing) noexcept {
  mode_t mode = existing.st_mode & 07777;
  if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
    // Only a privileged process may give a file away; without the owner, set-id bits would now
    // grant this process's rights.
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  ::fchmod(fd, mode);
}

} // namespace

long ProcessId() noexcept { return static_cast<long>(::getpid()); }

std::string ErrorText(int error) { return std::strerror(error); }

bool ProcessRuns(long pid) noexcept {
  if (pid <= 0 || static_cast<long>(static_cast<pid_t>(pid)) != pid) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool ProcessStartedAfter(long pid, const std::string& path) noexcept {
#ifdef __linux__
  if (pid <= 0 || static_cast<long>(static_cast<pid_t>(pid)) != pid) return false;
  struct statx made {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &made) != 0) return false;
  const struct statx_timestamp& at = (made.stx_mask & STATX_BTIME) ? made.stx_btime : made.stx_mtime;
  // Field 22 of /proc/<pid>/stat: the start in clock ticks since boot, after the name in parentheses
  // (which may hold anything, so read from its last ')').
  char file[64], text[1024];
  std::snprintf(file, sizeof file, "/proc/%ld/stat", pid);
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* field = std::strrchr(text, ')');
  for (int i = 2; i < 22 && field; ++i) field = std::strchr(field + 1, ' ');
  if (!field) return false;
  char* end = nullptr;
  const unsigned long long ticks = std::strtoull(field + 1, &end, 10);
  const long hz = ::sysconf(_SC_CLK_TCK);
  timespec boot {}, wall {};
  if (end == field + 1 || hz <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 ||
      ::clock_gettime(CLOCK_REALTIME, &wall) != 0)
    return false;
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  const nanoseconds up = seconds(boot.tv_sec) + nanoseconds(boot.tv_nsec);
  const nanoseconds started = nanoseconds(static_cast<long long>(ticks * (1000000000ULL / hz)));
  const nanoseconds now = seconds(wall.tv_sec) + nanoseconds(wall.tv_nsec);
  const nanoseconds madeAt = seconds(at.tv_sec) + nanoseconds(at.tv_nsec);
  // Ticks of 10 ms, file times of 2 s (FAT): a margin of both.
  return now - (up - started) > madeAt + seconds(2);
#else
  (void)pid;
  (void)path;
  return false;
#endif
}

bool EndWithParent() noexcept {
#ifdef __linux__
  const pid_t parent = ::getppid();
  return ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() == parent;
#else
  return true;
#endif
}

int RemoveStaleTemporaries(const std::string& folder, std::vector<LeftoverNote>* notes) noexcept {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  DIR* listing = ::fdopendir(dir);
  if (!listing) {
    ::close(dir);
    return 0;
  }
  int removed = 0;
  try {
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    while (const dirent* entry = ::readdir(listing)) {
      const long pid = TemporaryFileOwner(entry->d_name);
      if (pid == 0) continue;
      struct stat st {};
      // Only files: a folder or link of that name is nobody's temporary file.
      if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      HeldLock lock;
      const Leftover verdict = JudgeLeftover(prefix + entry->d_name, pid, lock);
      if (verdict == Leftover::Dead && ::unlinkat(dir, entry->d_name, 0) == 0) ++removed;
      else if (verdict != Leftover::KeptForItsProcess) continue;
      if (notes) notes->push_back({prefix + entry->d_name, pid, verdict == Leftover::Dead});
    }
  } catch (...) {
  }
  ::closedir(listing);
  return removed;
}

WholeFile::~WholeFile() { Discard(); }

zStatus WholeFile::Fail(int error) noexcept {
  error_ = error;
  return zapi::ErrnoStatus(error);
}

zStatus WholeFile::Refuse(int error) noexcept {
  Fail(error);
  errno = error; // for callers that report errno
  return error == EINVAL ? zERROR_TYPE : zERROR_IO;
}

zStatus WholeFile::Open(const std::string& target, bool throughLinks) {
  static std::atomic<unsigned> counter{0};
  Discard(); // a pending file of an earlier Open is abandoned
  error_ = 0;
  replaces_ = false;
  int linkError = 0;
  // Renaming over a link would replace the link and leave the file it leads to as it was.
  throughLinks_ = throughLinks;
  const std::string real = throughLinks ? FollowLinks(target, linkError) : target;
  if (real.empty()) return Fail(linkError ? linkError : ENOENT);
  const size_t slash = real.find_last_of('/');
  const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Fail(EISDIR);
  // Renaming over a device or FIFO would put a file in its place, and the writer would report success.
  if (const int refusal = NotReplaceable(real, throughLinks)) return Refuse(refusal);
  struct stat existing {};
  replaces_ = ::lstat(real.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  target_ = real;
  // O_EXCL: a name left behind by a crashed writer is never written through.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = FolderOf(real) + "." + name.substr(0, kNameKept) + ".unfinished-" +
                       std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Held before anything is written, through the descriptor that writes: a clean-up that came
      // between the open and the hold has taken the name, and the next one is tried.
      if (hold_.HoldOpened(fd, temp) != zOK) {
        const int error = hold_.Error();
        ::close(fd);
        if (error != 0 && error != ENOENT) {
          ::unlink(temp.c_str());
          return Fail(error);
        }
        continue;
      }
      fd_ = fd;
      temp_ = std::move(temp);
      slot_ = RegisterScratch(temp_, false);
      if (replaces_) KeepModeAndOwner(fd_, existing);
      return zOK;
    }
    if (errno != EEXIST) return Fail(errno);
  }
  return Fail(EEXIST);
}

zStatus WholeFile::Write(const void* data, zSize size) noexcept {
  if (fd_ < 0) return zERROR_NOT_READY;
  if (zapi::WriteAll(fd_, data, size) != zOK) return Fail(errno);
  return zOK;
}

zStatus WholeFile::Commit() noexcept { return CommitAs(target_, true); }

zStatus WholeFile::CommitAs(const std::string& target, bool replace) noexcept {
  if (temp_.empty()) return zERROR_NOT_READY;
  if (fd_ >= 0) {
    if (::fsync(fd_) != 0) return Fail(errno);
    if (::close(std::exchange(fd_, -1)) != 0) {
      // What was written may not have reached the disk: never published.
      const int error = errno;
      ::unlink(temp_.c_str());
      temp_.clear();
      hold_.Release();
      UnregisterScratch(std::exchange(slot_, -1));
      return Fail(error);
    }
  }
  if (const int refusal = NotReplaceable(target, throughLinks_)) return Refuse(refusal);
  if (const int error = replace ? Rename(temp_, target) : RenameNoReplace(temp_, target)) return Fail(error);
  UnregisterScratch(std::exchange(slot_, -1));
  temp_.clear();
  hold_.Release();
  target_ = target;
  // The rename itself must survive a power cut.
  if (SyncParentFolder(target) != zOK) return Fail(errno);
  return zOK;
}

zStatus WholeFile::Discard() noexcept {
  int error = 0;
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) error = errno;
  if (!temp_.empty() && ::unlink(temp_.c_str()) != 0 && errno != ENOENT && error == 0) error = errno;
  temp_.clear();
  hold_.Release();
  UnregisterScratch(std::exchange(slot_, -1));
  return error != 0 ? Fail(error) : zOK;
}

} // namespace zApi
