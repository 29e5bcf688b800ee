#include <tl/LogCapture.h>

#include <mutex>

namespace Tl::Testing {

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<Tl::Logging::LogRecord> records;
  zStatus failStatus = zOK;
  size_t failLeft = 0;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  previous_ = Tl::Logging::SetLogSink([state = state_](const Tl::Logging::LogRecord& record) -> zStatus {
    std::lock_guard lock(state->mutex);
    state->records.push_back(record);
    if (state->failLeft == 0) return zOK;
    if (state->failLeft != kAll) --state->failLeft;
    return state->failStatus;
  });
}

LogCapture::~LogCapture() { Tl::Logging::SetLogSink(std::move(previous_)); }

std::vector<Tl::Logging::LogRecord> LogCapture::Records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

size_t LogCapture::Count() const {
  std::lock_guard lock(state_->mutex);
  return state_->records.size();
}

bool LogCapture::Contains(std::string_view part) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& record : state_->records)
    if (record.text.find(part) != std::string::npos) return true;
  return false;
}

void LogCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->records.clear();
}

void LogCapture::FailNext(zStatus status, size_t count) {
  std::lock_guard lock(state_->mutex);
  state_->failStatus = status;
  state_->failLeft = count;
}

} // namespace Tl::Testing
