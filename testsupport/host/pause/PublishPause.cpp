// Preloaded into tlpryx by the tests of runs side by side: widens a moment, so that another run looks at
// the parent folder then. With TLPRYX_TEST_PUBLISH_PAUSE_MS set, the first rename of a folder whose name
// holds ".partial-" or ".parent-" (the move into place) waits that long; with TLPRYX_TEST_MAKE_PAUSE_MS,
// the first staging folder made by mkdtemp is waited on that long after its making. Each writes the file named
// by TLPRYX_TEST_PUBLISH_READY first.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_paused{false};

void Pause(const char* ms) {
  if (g_paused.exchange(true)) return;
  if (const char* ready = std::getenv("TLPRYX_TEST_PUBLISH_READY")) {
    const int fd = ::open(ready, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  const long pause = std::atol(ms);
  timespec wait{pause / 1000, (pause % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0) {
  }
}

void PauseBefore(const char* from) {
  const char* ms = std::getenv("TLPRYX_TEST_PUBLISH_PAUSE_MS");
  if (ms && from && (std::strstr(from, ".partial-") || std::strstr(from, ".parent-"))) Pause(ms);
}

} // namespace

extern "C" char* mkdtemp(char* pattern) {
  using Call = char* (*)(char*);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "mkdtemp"));
  char* made = next(pattern);
  const char* ms = std::getenv("TLPRYX_TEST_MAKE_PAUSE_MS");
  if (ms && made && (std::strstr(made, ".partial-") || std::strstr(made, ".making-"))) Pause(ms);
  return made;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  using Call = int (*)(int, const char*, int, const char*, unsigned int);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "renameat2"));
  PauseBefore(from);
  return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char* from, const char* to) {
  using Call = int (*)(const char*, const char*);
  static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "rename"));
  PauseBefore(from);
  return next(from, to);
}
