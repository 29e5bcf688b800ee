// Records every host log record while it lives, and can make Tl_Log answer a failure status.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>
#include <Tl/Logging.h>

namespace Tl::Testing {

class LogCapture {
public:
  static constexpr size_t kAll = static_cast<size_t>(-1);

  LogCapture();  // installs the capturing sink
  ~LogCapture(); // puts the previous sink back
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Tl::Logging::LogRecord> Records() const;
  size_t Count() const;
  // True when some record's text holds `part`.
  bool Contains(std::string_view part) const;
  void Clear();

  // The next `count` records (every one with kAll) are still recorded but answered with `status`;
  // after them the sink answers 1 again.
  void FailNext(zStatus status, size_t count = 1);
  void FailAll(zStatus status) { FailNext(status, kAll); }

private:
  struct State;
  std::shared_ptr<State> state_; // shared with the sink, which may outlive a record in flight
  Tl::Logging::LogSink previous_;
};

} // namespace Tl::Testing
