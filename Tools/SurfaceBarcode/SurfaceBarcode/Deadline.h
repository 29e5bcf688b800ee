// When a limited search must end: its share of the TimeOut (Budget), from when it starts. The search
// asks before each band of rows or tile, and the time running out says in which search it did.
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

// TimeOut for one kind of limited search over every look of an input set, so that the input set never
// spends more on it than the one TimeOut. Each look gets an even share of what is left, the last one
// all of it: a code that one look's image does not give up may read quickly in the next one's.
class Budget {
public:
  using Clock = Deadline::Clock;

  explicit Budget(int32_t timeoutMs = 0) : timeoutMs_(timeoutMs > 0 ? timeoutMs : 0) {}
  // The deadline of the next search of a look with `looksLeft` looks to go (this one too): its share of
  // what is left, from now; one already passed once all is spent. None for a TimeOut of 0.
  Deadline Start(int looksLeft = 1) const {
    if (timeoutMs_ == 0) return Deadline();
    const auto total = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(timeoutMs_));
    const auto left = total - spent_;
    return Deadline(Clock::now() + (looksLeft > 1 ? left / looksLeft : left), timeoutMs_);
  }
  void Spend(Clock::duration d) { spent_ += d; }

private:
  int32_t timeoutMs_;
  Clock::duration spent_{};
};

// The limited searches' budgets of one input set, and how many looks are still to come (the one
// searching now too).
struct SearchBudgets {
  explicit SearchBudgets(int32_t timeoutMs, int looks = 1)
      : datamatrix(timeoutMs), qrTiles(timeoutMs), looksLeft(looks) {}
  Budget datamatrix, qrTiles;
  int looksLeft;
};

} // namespace Nd::Tools::Barcode
