// The last line the tools log while it lives: a benchmark's label says where a run ended.
#pragma once
#include <string>
#include <utility>
#include <Tl/Logging.h>

namespace BenchSupport {

class LastLogLine {
public:
  LastLogLine()
      : previous_(Tl::Logging::SetLogSink([this](const Tl::Logging::LogRecord& record) -> zStatus {
          text_ = record.text;
          return zOK;
        })) {}
  ~LastLogLine() { Tl::Logging::SetLogSink(std::move(previous_)); }
  LastLogLine(const LastLogLine&) = delete;
  LastLogLine& operator=(const LastLogLine&) = delete;

  const std::string& Text() const { return text_; }

private:
  std::string text_;
  Tl::Logging::LogSink previous_;
};

} // namespace BenchSupport
