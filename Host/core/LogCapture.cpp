/*
 * Shares one process-wide log sink among every live LogCapture. The first capture made installs
 * Dispatch and saves the sink it replaced, and the last one destroyed puts that sink back.
 * Dispatch hands each record to every registered capture while holding the registry mutex. Each
 * capture stores the record under its own mutex and either echoes it as a line or buffers it while
 * held.
 */
#include "LogCapture.h"

#include <algorithm>

namespace TlPryx {
namespace {

// One sink serves every live capture; the sink that was there before comes back with the last one.
struct Registry {
  std::mutex mutex;
  std::vector<LogCapture*> active;
  Tl::Logging::LogSink previous;
};

Registry& TheRegistry() {
  static Registry& registry = *new Registry; // outlives static destructors that may still log
  return registry;
}

zStatus Dispatch(const Tl::Logging::LogRecord& record) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  zStatus status = zOK;
  for (LogCapture* capture : registry.active) {
    const zStatus one = capture->Receive(record);
    // Every capture still gets the record; the caller sees the last non-OK status.
    if (one != zOK) status = one;
  }
  return status;
}

} // namespace

LogCapture::LogCapture(std::ostream* echo) : echo_(echo) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Only the first capture swaps the sink, so `previous` is never Dispatch itself.
  if (registry.active.empty()) registry.previous = Tl::Logging::SetLogSink(&Dispatch);
  registry.active.push_back(this);
}

LogCapture::~LogCapture() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Dispatch holds the same mutex while delivering, so once this returns no record reaches this
  // capture.
  registry.active.erase(std::remove(registry.active.begin(), registry.active.end(), this), registry.active.end());
  if (registry.active.empty()) Tl::Logging::SetLogSink(std::move(registry.previous));
}

std::vector<Tl::Logging::LogRecord> LogCapture::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

size_t LogCapture::Count() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

std::vector<std::string> LogCapture::LinesFrom(size_t from, uint64_t level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  // A `from` at or past the record count gives an empty list; with 5 records and from=3, indices 3
  // and 4 are checked.
  for (size_t i = from; i < records_.size(); ++i)
    if (records_[i].level == level) lines.push_back(records_[i].function + ": " + records_[i].text);
  return lines;
}

zStatus LogCapture::Receive(const Tl::Logging::LogRecord& record) {
  std::lock_guard lock(mutex_);
  // Allocation failures become a status here instead of escaping into the logging caller.
  try {
    records_.push_back(record);
    if (echo_) {
      std::string line = "[" + std::string(Tl::Logging::LevelName(record.level)) + "] " + record.function + ": " +
                         record.text + "\n";
      if (hold_) {
        held_ += line;
      } else {
        *echo_ << line;
        // The record is already stored; only the echo failed.
        if (!*echo_) return zERROR_IO;
      }
    }
  } catch (...) {
    return zERROR_MEMORY;
  }
  return zOK;
}

void LogCapture::HoldEcho(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
}

std::string LogCapture::TakeHeld() {
  std::lock_guard lock(mutex_);
  std::string taken;
  // Swapping leaves `held_` empty, so the next take starts fresh.
  taken.swap(held_);
  return taken;
}

void LogCapture::Echo(const std::string& lines) {
  std::lock_guard lock(mutex_);
  if (echo_ && !lines.empty()) *echo_ << lines << std::flush;
}

} // namespace TlPryx
