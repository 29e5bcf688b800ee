// When a limited search must end: TimeOut after it starts. The search asks before each band of rows or
// tile, and the time running out says in which search it did.
#pragma once
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Nd::Tools::Barcode {

// The time ran out; what() names the limit and the stage.
class TimeUp : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Deadline {
public:
  using Clock = std::chrono::steady_clock;

  Deadline() = default; // none: a TimeOut of 0
  Deadline(Clock::time_point end, int32_t timeoutMs) : bounded_(true), end_(end), timeoutMs_(timeoutMs) {}
  // `timeoutMs` from now; none for 0.
  static Deadline After(int32_t timeoutMs) {
    return timeoutMs > 0 ? Deadline(Clock::now() + std::chrono::milliseconds(timeoutMs), timeoutMs) : Deadline();
  }

  bool Bounded() const { return bounded_; }
  bool Passed() const { return bounded_ && Clock::now() >= end_; }
  // Throws TimeUp ("the TimeOut of 200 ms passed while <stage>") once the deadline passed.
  void Check(const char* stage) const {
    if (Passed()) throw TimeUp("the TimeOut of " + std::to_string(timeoutMs_) + " ms passed while " + stage);
  }
  // The whole milliseconds left, at least 1, for a decoder's own limit; 0 (no limit) without a deadline.
  int32_t LeftMs() const {
    if (!bounded_) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return left < 1 ? 1 : left > timeoutMs_ ? timeoutMs_ : static_cast<int32_t>(left);
  }

private:
  bool bounded_ = false;
  Clock::time_point end_{};
  int32_t timeoutMs_ = 0;
};

} // namespace Nd::Tools::Barcode
