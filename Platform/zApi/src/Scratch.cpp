// The table of scratch paths removed when a signal ends the process, and the removal of a folder
// tree. Everything the signal handler touches is async-signal-safe: fixed slots, atomics and plain
// system calls (no allocation, no stdio, no directory streams).
#include <zApi/zWholeFile.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <climits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zApi {
namespace {

constexpr int kSlots = 64;
constexpr size_t kPathMax = 4096;
constexpr int kFree = 0, kFilling = 1, kLive = 2;

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  char path[kPathMax] = {};
};
Slot g_slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];
std::once_flag g_installed;

// Counts what a removal takes away, for a caller that says how far it got; none in a signal handler.
// Also keeps the first entry that could not be removed, and why: in fixed room, no allocation.
struct Tally {
  void (*progress)(void* context, unsigned long removed) = nullptr;
  void* context = nullptr;
  unsigned long removed = 0;
  int error = 0;
  size_t length = 0;
  char left[1024] = {};
  void Add() noexcept {
    ++removed;
    if (progress) progress(context, removed);
  }
};

// The levels below the folder being emptied, from the top down: each one's name in the level above,
// its identity, and where the reading of the level above goes on once it is done. Kept in memory
// mapped from the system, which needs no allocator (the signal handler removes trees too), and as
// deep as memory allows. Each record is the level, its name, and its size (to find the last one).
class Levels {
public:
  struct Level {
    dev_t dev;
    ino_t ino;
    off64_t resume;     // the reading position in the level above, after this level's entry
    size_t length;      // of the name, which follows this record
    bool parentRemoved; // whether the level above had removed anything in its current pass
  };

  Levels() = default;
  Levels(const Levels&) = delete;
  Levels& operator=(const Levels&) = delete;
  ~Levels() {
    if (base_) ::munmap(base_, capacity_);
  }
  size_t Depth() const noexcept { return depth_; }
  bool Push(const Level& level, const char* name) noexcept {
    const size_t size = sizeof level + level.length + sizeof(size_t);
    if (used_ + size > capacity_ && !Grow(used_ + size)) return false;
    std::memcpy(base_ + used_, &level, sizeof level);
    std::memcpy(base_ + used_ + sizeof level, name, level.length);
    std::memcpy(base_ + used_ + size - sizeof(size_t), &size, sizeof size);
    used_ += size;
    ++depth_;
    return true;
  }
  // The deepest level; its name (not terminated) at `name`.
  Level Top(const char** name) const noexcept {
    size_t size = 0;
    std::memcpy(&size, base_ + used_ - sizeof size, sizeof size);
    return At(used_ - size, name);
  }
  void Pop() noexcept {
    size_t size = 0;
    std::memcpy(&size, base_ + used_ - sizeof size, sizeof size);
    used_ -= size;
    --depth_;
  }
  // Visits the levels from the top down: `visit(level, name)` until it answers false.
  template <typename Visit> void ForEach(Visit visit) const noexcept {
    for (size_t at = 0; at < used_;) {
      const char* name = nullptr;
      const Level level = At(at, &name);
      if (!visit(level, name)) return;
      at += sizeof level + level.length + sizeof(size_t);
    }
  }

private:
  Level At(size_t start, const char** name) const noexcept {
    Level level;
    std::memcpy(&level, base_ + start, sizeof level);
    if (name) *name = reinterpret_cast<const char*>(base_) + start + sizeof level;
    return level;
  }
  bool Grow(size_t need) noexcept {
    size_t capacity = capacity_ ? capacity_ : 65536;
    while (capacity < need) capacity *= 2;
    void* grown = base_ ? ::mremap(base_, capacity_, capacity, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return false;
    base_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
    return true;
  }
  unsigned char* base_ = nullptr;
  size_t capacity_ = 0, used_ = 0, depth_ = 0;
};

bool Same(const struct stat& st, dev_t dev, ino_t ino) { return st.st_dev == dev && st.st_ino == ino; }

// Opens the folder `name` of the open folder `dir`, never through a link.
int OpenSubfolder(int dir, const char* name) noexcept {
  int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A folder unpacked without any permission; never a link's target (AT_SYMLINK_NOFOLLOW).
  if (sub < 0 && errno == EACCES && ::fchmodat(dir, name, S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
    sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return sub;
}

// Notes `name` in the level now read (empty: that level itself) as what could not be removed, with
// the reason, unless an earlier entry was noted: its path below the folder emptied, or the end of it
// after ".../" when that is long.
void NoteLeft(Tally& tally, const Levels& levels, const char* name, int error) noexcept {
  if (tally.error != 0) return;
  tally.error = error != 0 ? error : EIO;
  const size_t room = sizeof tally.left - 1, last = std::strlen(name);
  size_t total = last;
  levels.ForEach([&](const Levels::Level& level, const char*) {
    total += level.length + 1;
    return true;
  });
  if (last == 0 && total > 0) --total; // no separator before an empty name
  size_t skip = total > room ? total - room + 4 : 0, at = 0;
  if (skip > 0) {
    std::memcpy(tally.left, ".../", 4);
    at = 4;
  }
  const auto put = [&](const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      if (skip > 0) --skip;
      else tally.left[at++] = text[i];
    }
  };
  bool first = true;
  levels.ForEach([&](const Levels::Level& level, const char* part) {
    if (!first) put("/", 1);
    put(part, level.length);
    first = false;
    return true;
  });
  if (!first && last > 0) put("/", 1);
  put(name, last);
  tally.left[at] = '\0';
  tally.length = at;
}

// Opens the folder at the levels' depth again from the top, checking each level's identity on the
// way: for when the way up by ".." leads elsewhere (a folder moved meanwhile). -1 when a level is
// no longer where it was.
int ReopenFromTop(int top, const Levels& levels, size_t depth) noexcept {
  int dir = top;
  size_t reached = 0;
  levels.ForEach([&](const Levels::Level& level, const char* name) {
    if (reached == depth) return false;
    char part[NAME_MAX + 1];
    std::memcpy(part, name, level.length);
    part[level.length] = '\0';
    const int sub = ::openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool same = sub >= 0 && ::fstat(sub, &st) == 0 && Same(st, level.dev, level.ino);
    if (dir != top) ::close(dir);
    if (!same) {
      if (sub >= 0) ::close(sub);
      dir = -1;
      return false;
    }
    dir = sub;
    ++reached;
    return true;
  });
  return reached == depth ? dir : -1;
}

// Removes every entry below the open folder `top`, at any depth, with at most three descriptors open
// at a time: the tree is walked without recursion, each folder opened through the one above it, and
// the way up taken through ".." only when that is the folder that was come from. Links are removed,
// never followed: a folder swapped for one after it was listed is not opened (O_NOFOLLOW) and goes as
// a link in the next pass. A folder is read again until a pass removes nothing.
void EmptyFolderAt(int top, Tally& tally) noexcept {
  alignas(8) char buffer[4096];
  Levels levels;
  struct stat topInfo {};
  if (::fstat(top, &topInfo) != 0) {
    NoteLeft(tally, levels, "", errno);
    return;
  }
  int dir = top;
  bool removed = false; // in the current pass over `dir`
  ::fchmod(dir, S_IRWXU); // an unpacked read-only folder must still be emptied
  if (::lseek64(dir, 0, SEEK_SET) < 0) return;
  for (;;) {
    const ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
    if (n > 0) {
      bool descended = false;
      for (ssize_t at = 0; at < n && !descended;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (::unlinkat(dir, name, 0) == 0 || (errno == EISDIR && ::unlinkat(dir, name, AT_REMOVEDIR) == 0)) {
          removed = true;
          tally.Add();
          continue;
        }
        if (errno == ENOENT) continue;
        const int refused = errno;
        const int sub = OpenSubfolder(dir, name);
        struct stat st {};
        if (sub < 0 || ::fstat(sub, &st) != 0) {
          const int error = errno;
          if (sub >= 0) ::close(sub);
          // A link swapped in for a folder after the listing (ELOOP) is not opened: it goes in a later
          // pass as a link, or stays, and is said then.
          if (error != ELOOP && error != ENOENT) NoteLeft(tally, levels, name, sub < 0 && error == ENOTDIR ? refused : error);
          continue;
        }
        const Levels::Level level{st.st_dev, st.st_ino, entry->d_off, std::strlen(name), removed};
        if (!levels.Push(level, name)) {
          NoteLeft(tally, levels, name, ENOMEM);
          ::close(sub);
          continue;
        }
        if (dir != top) ::close(dir);
        dir = sub;
        removed = false;
        ::fchmod(dir, S_IRWXU);
        descended = true;
      }
      continue;
    }
    if (n < 0) NoteLeft(tally, levels, "", errno);
    else if (removed) { // another pass: entries may have come back (a link swapped in) or been skipped
      removed = false;
      if (::lseek64(dir, 0, SEEK_SET) == 0) continue;
    }
    if (levels.Depth() == 0) return;
    // This level is done: up to the level above, where its folder is removed and the reading goes on.
    const char* name = nullptr;
    const Levels::Level done = levels.Top(&name);
    char part[NAME_MAX + 1];
    std::memcpy(part, name, done.length);
    part[done.length] = '\0';
    levels.Pop();
    int up = top;
    if (levels.Depth() > 0) {
      const Levels::Level above = levels.Top(nullptr);
      up = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat st {};
      if (up >= 0 && (::fstat(up, &st) != 0 || !Same(st, above.dev, above.ino))) {
        ::close(up);
        up = -1;
      }
      if (up < 0) up = ReopenFromTop(top, levels, levels.Depth());
    }
    ::close(dir);
    if (up < 0) { // the folder above was moved or replaced: what is below it is not this tree's now
      NoteLeft(tally, levels, part, ENOENT);
      return;
    }
    dir = up;
    removed = done.parentRemoved;
    // A link put in its place meanwhile (ENOTDIR) goes as the link it is.
    if (::unlinkat(dir, part, AT_REMOVEDIR) == 0 || (errno == ENOTDIR && ::unlinkat(dir, part, 0) == 0)) {
      removed = true;
      tally.Add();
    } else if (errno != ENOENT) {
      NoteLeft(tally, levels, part, errno);
    }
    if (::lseek64(dir, done.resume, SEEK_SET) < 0) {
      NoteLeft(tally, levels, "", errno);
      return;
    }
  }
}

// The tree at `path` removed; `tally` keeps what was left.
bool RemoveTreeAt(const char* path, Tally& tally) noexcept {
  if (::unlink(path) == 0 || errno == ENOENT) return true;
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    if (errno == ENOENT) return true;
    tally.error = errno;
    return false;
  }
  EmptyFolderAt(dir, tally);
  ::close(dir);
  if (::rmdir(path) == 0 || errno == ENOENT) return true;
  if (tally.error == 0) tally.error = errno;
  return false;
}

bool RemoveTreeAt(const char* path) noexcept {
  Tally tally;
  return RemoveTreeAt(path, tally);
}

void RemoveAllScratch() noexcept {
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) != kLive) continue;
    if (slot.folder) RemoveTreeAt(slot.path);
    else ::unlink(slot.path);
  }
}

void OnSignal(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  RemoveAllScratch();
  size_t index = 0;
  while (index < 3 && kSignals[index] != signal) ++index;
  if (index < 3) {
    const struct sigaction& previous = g_previous[index];
    if (previous.sa_flags & SA_SIGINFO) {
      if (previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        errno = saved;
        return;
      }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
      errno = saved;
      return;
    }
  }
  // The default action, as if this handler had never been there: the signal is delivered again once
  // the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  errno = saved;
}

void InstallHandlers() noexcept {
  for (size_t i = 0; i < 3; ++i) {
    struct sigaction current {};
    if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
    // A signal the process ignores (nohup) stays ignored: it ends nothing.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    g_previous[i] = current;
    struct sigaction handler {};
    handler.sa_sigaction = OnSignal;
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (int s : kSignals) sigaddset(&handler.sa_mask, s);
    ::sigaction(kSignals[i], &handler, nullptr);
  }
}

} // namespace

int RegisterScratch(const std::string& path, bool folder) noexcept {
  if (path.empty() || path.size() >= kPathMax) return -1;
  std::call_once(g_installed, InstallHandlers);
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].folder = folder;
    g_slots[i].state.store(kLive, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterScratch(int slot) noexcept {
  if (slot >= 0 && slot < kSlots) g_slots[slot].state.store(kFree, std::memory_order_release);
}

bool RemoveTree(const std::string& path) noexcept { return !path.empty() && RemoveTreeAt(path.c_str()); }

namespace {

bool Said(const Tally& tally, bool gone, RemovalLeft* left) noexcept {
  if (!left) return gone;
  try {
    left->entry.assign(tally.left, tally.length);
    left->error = gone ? 0 : tally.error;
  } catch (...) {
    left->error = ENOMEM;
  }
  return gone;
}

} // namespace

bool RemoveTree(const std::string& path, RemovalLeft& left) noexcept {
  Tally tally;
  if (path.empty()) tally.error = ENOENT;
  return Said(tally, !path.empty() && RemoveTreeAt(path.c_str(), tally), &left);
}

bool RemoveOwnFolder(const std::string& path, void (*progress)(void*, unsigned long), void* context,
                     RemovalLeft* left) noexcept {
  // The folder as opened is judged and emptied: one put in its place meanwhile, or a link, is not.
  const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    if (errno == ELOOP) errno = ENOTDIR;
    return false;
  }
  struct stat st {};
  if (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid()) {
    if (st.st_mode != 0) errno = EPERM;
    ::close(dir);
    return false;
  }
  Tally tally;
  tally.progress = progress;
  tally.context = context;
  EmptyFolderAt(dir, tally);
  // Removed by name only if the name still stands for the folder emptied.
  struct stat named {};
  const bool same = ::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
  ::close(dir);
  if (!same) {
    errno = ENOENT;
    return false;
  }
  if (::rmdir(path.c_str()) != 0) {
    // What stays is said: the first entry that could not be removed, or the folder itself.
    const int reason = errno;
    if (tally.error == 0) tally.error = reason;
    Said(tally, reason == ENOENT, left);
    errno = reason;
    return reason == ENOENT;
  }
  tally.Add();
  return Said(tally, true, left);
}

std::string TemporaryFolder(std::string& why) {
  std::string folder = "/tmp";
  std::string named = folder;
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      folder = value;
      named = std::string(variable) + "=" + value;
      break;
    }
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    why = "the folder for temporary files (" + named + ") cannot be used: " + std::strerror(errno);
    return {};
  }
  if (!S_ISDIR(info.st_mode)) {
    why = "the folder for temporary files (" + named + ") is not a folder";
    return {};
  }
  return folder;
}

bool OwnedByThisUser(const std::string& path) noexcept {
  struct stat info {};
  return !path.empty() && ::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

zStatus SyncParentFolder(const std::string& path) noexcept {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return zERROR_IO;
  const int synced = ::fsync(fd);
  ::close(fd);
  return synced == 0 ? zOK : zERROR_IO;
}

ScratchFolder::ScratchFolder(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    error_ = errno;
    return;
  }
  path_ = std::move(pattern);
  slot_ = RegisterScratch(path_, true);
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  RemoveTreeAt(path_.c_str());
  UnregisterScratch(slot_);
}

std::string ScratchFolder::Release() noexcept {
  UnregisterScratch(slot_);
  slot_ = -1;
  return std::exchange(path_, std::string());
}

} // namespace zApi
