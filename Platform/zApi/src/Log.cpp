// The runtime's plain log: each line goes to every installed handler, or to stderr when none is.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <zApi/zLog.h>

namespace {

using Handler = std::pair<zLogHandler, void*>;

struct Handlers {
  // Recursive: a handler may log or remove itself. Held while handlers run, so that a handler removed
  // by another thread is never called after zLog_RemoveHandler has returned.
  std::recursive_mutex lock;
  std::vector<Handler> list;
};

Handlers& TheHandlers() {
  static Handlers handlers;
  return handlers;
}

bool Format(std::string& line, const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed < 0) return false;
  line.resize(static_cast<std::size_t>(needed) + 1);
  std::vsnprintf(line.data(), line.size(), format, args);
  line.resize(static_cast<std::size_t>(needed));
  return true;
}

} // namespace

void zLogf(const char* format, ...) {
  if (!format) return;
  try {
    std::string line;
    va_list args;
    va_start(args, format);
    const bool formatted = Format(line, format, args);
    va_end(args);
    if (!formatted) return;

    Handlers& handlers = TheHandlers();
    std::lock_guard guard(handlers.lock);
    if (handlers.list.empty()) {
      std::fprintf(stderr, "%s%s", line.c_str(), (!line.empty() && line.back() == '\n') ? "" : "\n");
      return;
    }
    // A handler may add or remove handlers: walk a copy, skipping the ones removed meanwhile.
    const std::vector<Handler> snapshot = handlers.list;
    for (const Handler& handler : snapshot) {
      if (std::find(handlers.list.begin(), handlers.list.end(), handler) != handlers.list.end())
        handler.first(handler.second, line.c_str());
    }
  } catch (...) {
    // Logging must never throw into its caller; a line that cannot be built is lost.
  }
}

zStatus zLog_AddHandler(zLogHandler handler, void* receiver) {
  if (!handler) return zERROR_PARAMETER;
  Handlers& handlers = TheHandlers();
  std::lock_guard guard(handlers.lock);
  const Handler entry{handler, receiver};
  if (std::find(handlers.list.begin(), handlers.list.end(), entry) != handlers.list.end()) return zOK;
  try {
    handlers.list.push_back(entry);
  } catch (...) {
    return zERROR_MEMORY;
  }
  return zOK;
}

zStatus zLog_RemoveHandler(zLogHandler handler, void* receiver) {
  Handlers& handlers = TheHandlers();
  std::lock_guard guard(handlers.lock);
  auto it = std::find(handlers.list.begin(), handlers.list.end(), Handler{handler, receiver});
  if (it == handlers.list.end()) return zERROR_NOT_FOUND;
  handlers.list.erase(it);
  return zOK;
}
