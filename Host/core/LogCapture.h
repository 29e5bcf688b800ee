// Catches the host log (Tl_Log) while it lives: every record is kept, and optionally echoed as a line.
// Several captures may live at once, ended in any order; each sees every record.
#pragma once
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <Tl/Logging.h>

namespace TlPryx {

class LogCapture {
public:
  explicit LogCapture(std::ostream* echo = nullptr);
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture();

  std::vector<Tl::Logging::LogRecord> Records() const;
  size_t Count() const;
  // "function: text" of the records at `level` from the `from`th on.
  std::vector<std::string> LinesFrom(size_t from, uint64_t level) const;

  // Delivers one record to this capture (the shared sink calls it).
  zStatus Receive(const Tl::Logging::LogRecord& record);

  // While held, echoed lines wait, to be shown or dropped: those of a step that a later one undid.
  void HoldEcho(bool hold);
  std::string TakeHeld();
  void Echo(const std::string& lines);

private:
  std::ostream* echo_;
  bool hold_ = false;
  std::string held_;
  mutable std::mutex mutex_;
  std::vector<Tl::Logging::LogRecord> records_;
};

} // namespace TlPryx
