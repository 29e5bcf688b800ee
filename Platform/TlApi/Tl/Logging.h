// Host logging. Every record goes to the installed sink; the sink's answer is the status of Tl_Log,
// so a failing log reaches the caller as a status. Without a sink, one line "[level name] function:
// text" goes to stderr and the answer is 1 (-994 when stderr cannot be written). A null format answers
// 0, a sink that throws answers 0: nothing escapes Tl_Log, which runs in catch blocks of entry points.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <zApi/zDefs.h>

namespace Tl::Logging {

inline constexpr uint64_t LevelUserInfo = 0x8000000100000000ULL;
inline constexpr uint64_t LevelUserWarning = 0x8000000100000001ULL;
inline constexpr uint64_t LevelUserError = 0x8000000100000002ULL;
inline constexpr uint64_t LevelInternal = 0x8000000000000000ULL;
inline constexpr uint64_t LevelInternalError = 0x8000000000000002ULL;

struct LogRecord {
  int line = 0;
  std::string file;
  uint64_t level = 0;
  std::string function;
  std::string text;
};

using LogSink = std::function<zStatus(const LogRecord&)>;

zAPI zStatus Tl_Log(int line, const char* file, uint64_t level, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
zAPI zStatus Tl_VLog(int line, const char* file, uint64_t level, const char* function, const char* format,
                     va_list args);

// The host installs where records go; an empty sink restores the default (stderr). Answers the old sink.
zAPI LogSink SetLogSink(LogSink sink);
// "user information", "user warning", "user error", "internal error", "internal" or "level 0x...".
zAPI std::string LevelName(uint64_t level);

} // namespace Tl::Logging
