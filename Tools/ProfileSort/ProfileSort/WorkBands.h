// Work cut into small bands that the workers take one at a time. A fixed slice per worker makes the
// whole call wait for the slowest slice: one worker that is preempted or wakes late holds up
// everything behind it. With bands, it holds up only the band it is in while the others, the calling
// thread among them, take the rest.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <Tl/Exception.h>
#include <zApi/zParallel.h>

namespace Nd::Tools {

// [0, count) in bands of `band` items (the last may be shorter), handed out in order to whoever asks.
class BandCounter {
public:
  BandCounter(size_t count, size_t band) noexcept
      : count_(count), band_(std::max<size_t>(band, 1)), bands_(count_ / band_ + (count_ % band_ != 0)) {}
  size_t Bands() const noexcept { return bands_; }
  // The next band nobody has taken; false once all are taken. Only the index is shared: what a band
  // writes is published by the executor's own synchronisation when the call ends.
  bool Take(size_t& first, size_t& end) noexcept {
    // Each asker stops at its first refusal, so the index passes bands_ by at most the askers.
    const size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= bands_) return false;
    first = index * band_;
    end = std::min(count_, first + band_);
    return true;
  }

private:
  std::atomic<size_t> next_{0};
  const size_t count_;
  const size_t band_;
  const size_t bands_;
};

// Runs body(first, end, worker) -> zStatus over every band of [0, count) on at most `workers` workers
// at once; worker numbers are below min(workers, bands) and each is used by one thread at a time, so
// a body may index per-worker scratch by it. A band that fails or throws stops the others from taking
// more; the answer is a failing status (its own, or zFAIL for an exception that carries none), else 1.
template <class Body> zStatus ExecuteInBands(size_t count, size_t band, size_t workers, const Body& body) {
  struct Context {
    BandCounter counter;
    const Body& body;
    std::atomic<bool> failed{false};
  };
  Context context{BandCounter(count, band), body};
  const auto share = [](zParallelArgs args) noexcept -> zStatus {
    auto& c = *static_cast<Context*>(zParallelArgs_Context(args));
    const size_t worker = zParallelArgs_Worker(args);
    zStatus status = zOK;
    try {
      for (size_t first = 0, end = 0; !c.failed.load(std::memory_order_relaxed) && c.counter.Take(first, end);) {
        status = c.body(first, end, worker);
        if (status != zOK) break;
      }
    } catch (const Tl::Exception& e) {
      status = e.Status() != zOK ? e.Status() : zFAIL;
    } catch (...) {
      status = zFAIL;
    }
    if (status != zOK) c.failed.store(true, std::memory_order_relaxed);
    return status;
  };
  const size_t shares = std::min(std::max<size_t>(workers, 1), context.counter.Bands());
  if (shares == 0) return zOK;
  return zParallel_Execute(share, &context, shares, shares);
}

} // namespace Nd::Tools
