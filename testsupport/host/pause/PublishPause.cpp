// Preloaded into tlpryx by the tests of runs side by side: widens a moment, so that another run looks at
// the parent folder then. With TLPRYX_TEST_PUBLISH_PAUSE_MS set, the first rename of a folder whose name
// holds ".partial-" or ".parent-" (the move into place) waits that long; with TLPRYX_TEST_MAKE_PAUSE_MS,
// the first staging folder made by mkdtemp is waited on that long after its making. Each writes the file named
// by TLPRYX_TEST_PUBLISH_READY first.
//
// With TLPRYX_TEST_PAUSE_AT set to a moment, the run stops at its first such moment, writes the file
// TLPRYX_TEST_PAUSE_READY, and goes on once the file TLPRYX_TEST_PAUSE_GO exists (or after two
// minutes, so that a test that failed holds nothing for ever). The moments:
//   make     just after its "making" folder is made (mkdtemp)
//   hold     before it locks its own mark in that folder (flock)
//   publish  before a hidden folder of its own takes a visible name (rename)
//   judge    before it locks the mark of the leftover TLPRYX_TEST_PAUSE_LEFTOVER names (flock)
//   claim    before it moves that leftover (rename)
//   remove   before it empties a hidden folder (the removal's first fchmod of a folder)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_paused{false};
std::atomic<bool> g_stopped{false};

void Touch(const char* path) {
  if (!path) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

void Pause(const char* ms) {
  if (g_paused.exchange(true)) return;
  Touch(std::getenv("TLPRYX_TEST_PUBLISH_READY"));
  const long pause = std::atol(ms);
  timespec wait{pause / 1000, (pause % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0) {
  }
}

void PauseBefore(const char* from) {
  const char* ms = std::getenv("TLPRYX_TEST_PUBLISH_PAUSE_MS");
  if (ms && from && (std::strstr(from, ".partial-") || std::strstr(from, ".parent-"))) Pause(ms);
}

bool At(const char* moment) {
  const char* at = std::getenv("TLPRYX_TEST_PAUSE_AT");
  return at && std::strcmp(at, moment) == 0 && !g_stopped.load();
}

// Stops here once, until the test lets the run go on.
void Stop() {
  if (g_stopped.exchange(true)) return;
  Touch(std::getenv("TLPRYX_TEST_PAUSE_READY"));
  const char* go = std::getenv("TLPRYX_TEST_PAUSE_GO");
  for (int i = 0; go && i < 120000 && ::access(go, F_OK) != 0; ++i) {
    timespec wait{0, 1000000L};
    ::nanosleep(&wait, nullptr);
  }
}

std::string PathOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool Holds(const std::string& text, const char* part) { return part && *part && text.find(part) != std::string::npos; }

// A rename of a hidden folder of this run's to a visible name, or of the leftover named.
void BeforeRename(const char* from, const char* to) {
  if (!from || !to) return;
  const char* base = std::strrchr(to, '/');
  base = base ? base + 1 : to;
  if (At("publish") && (std::strstr(from, ".partial-") || std::strstr(from, ".parent-")) && base[0] != '.') Stop();
  if (At("claim") && Holds(from, std::getenv("TLPRYX_TEST_PAUSE_LEFTOVER"))) Stop();
}

} // namespace

extern "C" char* mkdtemp(char* pattern) {
  using Call = char* (*)(char*);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "mkdtemp"));
  char* made = next(pattern);
  const char* ms = std::getenv("TLPRYX_TEST_MAKE_PAUSE_MS");
  if (ms && made && (std::strstr(made, ".partial-") || std::strstr(made, ".making-"))) Pause(ms);
  if (made && At("make") && std::strstr(made, ".making-")) Stop();
  return made;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  using Call = int (*)(int, const char*, int, const char*, unsigned int);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "renameat2"));
  PauseBefore(from);
  BeforeRename(from, to);
  return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char* from, const char* to) {
  using Call = int (*)(const char*, const char*);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "rename"));
  PauseBefore(from);
  BeforeRename(from, to);
  return next(from, to);
}

// Named so for the loader only: in C++ the name is struct flock's too.
extern "C" int PauseFlock(int fd, int operation) __asm__("flock");
extern "C" int PauseFlock(int fd, int operation) {
  using Call = int (*)(int, int);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "flock"));
  if ((operation & LOCK_EX) && (At("hold") || At("judge"))) {
    const std::string path = PathOf(fd);
    if (At("hold") && Holds(path, ".making-")) Stop();
    if (At("judge") && Holds(path, std::getenv("TLPRYX_TEST_PAUSE_LEFTOVER"))) Stop();
  }
  return next(fd, operation);
}

extern "C" int fchmod(int fd, mode_t mode) {
  using Call = int (*)(int, mode_t);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fchmod"));
  struct stat st {};
  if (At("remove") && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && Holds(PathOf(fd), "/.")) Stop();
  return next(fd, mode);
}
