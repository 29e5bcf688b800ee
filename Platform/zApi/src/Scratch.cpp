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
struct Tally {
  void (*progress)(void* context, unsigned long removed);
  void* context;
  unsigned long removed;
  void Add() noexcept {
    if (progress) progress(context, ++removed);
  }
};

// Removes every entry below the open folder `dir`; depth-limited, links are removed, never followed.
void EmptyFolderAt(int dir, int depth, Tally* tally) noexcept {
  alignas(8) char buffer[2048];
  ::fchmod(dir, S_IRWXU); // an unpacked read-only folder must still be emptied
  for (;;) {
    if (::lseek(dir, 0, SEEK_SET) < 0) return;
    bool removed = false;
    for (;;) {
      const ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (::unlinkat(dir, name, 0) == 0) {
          removed = true;
          if (tally) tally->Add();
          continue;
        }
        if (depth >= 64) continue;
        int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A folder unpacked without any permission; never a link's target (AT_SYMLINK_NOFOLLOW).
        if (sub < 0 && errno == EACCES && ::fchmodat(dir, name, S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
          sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        EmptyFolderAt(sub, depth + 1, tally);
        ::close(sub);
        if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) {
          removed = true;
          if (tally) tally->Add();
        }
      }
    }
    if (!removed) return; // a pass that removed nothing: what is left cannot be removed
  }
}

bool RemoveTreeAt(const char* path) noexcept {
  if (::unlink(path) == 0 || errno == ENOENT) return true;
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return errno == ENOENT;
  EmptyFolderAt(dir, 0, nullptr);
  ::close(dir);
  return ::rmdir(path) == 0 || errno == ENOENT;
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

bool RemoveOwnFolder(const std::string& path, void (*progress)(void*, unsigned long), void* context) noexcept {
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
  Tally tally{progress, context, 0};
  EmptyFolderAt(dir, 0, &tally);
  // Removed by name only if the name still stands for the folder emptied.
  struct stat named {};
  const bool same = ::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
  ::close(dir);
  if (!same) {
    errno = ENOENT;
    return false;
  }
  if (::rmdir(path.c_str()) != 0) return errno == ENOENT;
  tally.Add();
  return true;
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
