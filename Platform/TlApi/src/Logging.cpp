#include <Tl/Logging.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace Tl::Logging {

namespace {

struct SinkState {
  std::mutex mutex;
  std::shared_ptr<const LogSink> sink; // null: the default sink
};

// Never destroyed: libraries may still log from their own static destructors at exit.
SinkState& State() {
  static SinkState& state = *new SinkState;
  return state;
}

std::mutex& StderrMutex() {
  static std::mutex& mutex = *new std::mutex;
  return mutex;
}

zStatus WriteToStderr(const LogRecord& record) {
  std::string line = "[";
  line += LevelName(record.level);
  line += "] ";
  line += record.function;
  line += ": ";
  line += record.text;
  line += '\n';
  std::lock_guard lock(StderrMutex()); // whole lines, even from several threads
  const size_t written = std::fwrite(line.data(), 1, line.size(), stderr);
  const bool flushed = std::fflush(stderr) == 0;
  return written == line.size() && flushed ? zOK : zERROR_IO;
}

// The whole text however long it is: a record is never cut.
bool Format(std::string& out, const char* format, va_list args) {
  char small[512];
  va_list first;
  va_copy(first, args);
  const int length = std::vsnprintf(small, sizeof small, format, first);
  va_end(first);
  if (length < 0) return false;
  if (static_cast<size_t>(length) < sizeof small) {
    out.assign(small, static_cast<size_t>(length));
    return true;
  }
  out.assign(static_cast<size_t>(length), '\0');
  va_list second;
  va_copy(second, args);
  const int again = std::vsnprintf(out.data(), out.size() + 1, format, second);
  va_end(second);
  return again == length;
}

} // namespace

zStatus Tl_Log(int line, const char* file, uint64_t level, const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const zStatus status = Tl_VLog(line, file, level, function, format, args);
  va_end(args);
  return status;
}

zStatus Tl_VLog(int line, const char* file, uint64_t level, const char* function, const char* format,
                va_list args) {
  if (format == nullptr) return zFAIL;
  try {
    LogRecord record;
    record.line = line;
    record.file = file != nullptr ? file : "";
    record.level = level;
    record.function = function != nullptr ? function : "";
    if (!Format(record.text, format, args)) return zERROR_FORMAT;

    std::shared_ptr<const LogSink> sink;
    {
      SinkState& state = State();
      std::lock_guard lock(state.mutex);
      sink = state.sink;
    }
    // Called outside the lock, so a sink may swap sinks or log itself without dead-locking.
    return sink ? (*sink)(record) : WriteToStderr(record);
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  } catch (...) {
    // Tl_Log runs in the catch blocks of C entry points: nothing may escape it.
    return zFAIL;
  }
}

LogSink SetLogSink(LogSink sink) {
  auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
  SinkState& state = State();
  std::lock_guard lock(state.mutex);
  LogSink previous = state.sink ? *state.sink : LogSink();
  state.sink = std::move(next);
  return previous;
}

std::string LevelName(uint64_t level) {
  switch (level) {
  case LevelUserInfo: return "user information";
  case LevelUserWarning: return "user warning";
  case LevelUserError: return "user error";
  case LevelInternalError: return "internal error";
  case LevelInternal: return "internal";
  default: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "level 0x%llx", static_cast<unsigned long long>(level));
  return text;
}

} // namespace Tl::Logging
