/*
 * Moves input sets from a reader thread to one caller through queue_, under mutex_. Run reads into
 * a local batch and hands it over when batch_ sets are ready or the input ends, waiting on room_
 * while queue_ would exceed depth_. Next takes all of queue_ at once into taken_ and serves from
 * there, waiting on ready_ only when both are empty. Sets the caller gives back pass through done_
 * and returned_ to the thread's spare list for reuse.
 */
#include "InputPrefetch.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace TlPryx {

InputPrefetch::InputPrefetch(Reader reader, Share share, size_t depth)
    : reader_(std::move(reader)), shareOf_(std::move(share)), depth_(std::max<size_t>(depth, 1)),
      batch_(std::max<size_t>(depth_ / 4, 1)), thread_([this] { Run(); }) {}

InputPrefetch::~InputPrefetch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool InputPrefetch::HandOver(std::vector<InputSet>& batch, std::unique_lock<std::mutex>& lock) {
  // A batch never exceeds depth_, so it fits once the caller has emptied queue_.
  if (queue_.size() + batch.size() > depth_ && !stopping_) {
    threadWaits_ = true;
    room_.wait(lock, [&] { return queue_.size() + batch.size() <= depth_ || stopping_; });
    threadWaits_ = false;
  }
  if (stopping_) return false;
  std::move(batch.begin(), batch.end(), std::back_inserter(queue_));
  batch.clear();
  return true;
}

void InputPrefetch::Run() {
  size_t read = 0;
  std::vector<InputSet> batch; // read, not yet handed over
  std::vector<InputSet> spare; // given back, to refill
  for (;;) {
    InputSet set;
    if (!spare.empty()) {
      set = std::move(spare.back());
      spare.pop_back();
    }
    bool more = false;
    std::exception_ptr failure;
    try {
      more = reader_(set);
      // The share costs a system call with some sources: not after every set.
      if (shareOf_ && (!more || ++read % 16 == 1)) {
        const double share = shareOf_();
        // Sampled at sets 1, 17, 33 and so on, and at the end; clamped to 1, and any negative
        // value stored as -1.
        shareMillionths_.store(share < 0 ? -1 : static_cast<int32_t>(std::min(share, 1.0) * 1e6),
                               std::memory_order_relaxed);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (more && !failure) {
      batch.push_back(std::move(set));
      if (batch.size() < batch_) continue;
    }
    std::unique_lock lock(mutex_);
    // Handed over even when the reader ended or failed, before ended_ is set.
    if (!HandOver(batch, lock)) return;
    if (!more || failure) {
      failure_ = failure;
      ended_ = true;
      lock.unlock();
      ready_.notify_all();
      return;
    }
    // Taken only once the spares are used up, so returned_ is touched only under the lock.
    if (spare.empty()) spare.swap(returned_);
    const bool wake = callerWaits_;
    lock.unlock();
    if (wake) ready_.notify_one();
  }
}

double InputPrefetch::ShareRead() const {
  const int32_t millionths = shareMillionths_.load(std::memory_order_relaxed);
  return millionths < 0 ? -1.0 : millionths / 1e6;
}

bool InputPrefetch::Next(InputSet& set) {
  if (!set.empty()) done_.push_back(std::move(set));
  set.clear();
  if (taken_.empty()) {
    std::unique_lock lock(mutex_);
    if (queue_.empty() && !ended_) {
      const auto start = std::chrono::steady_clock::now();
      callerWaits_ = true;
      ready_.wait(lock, [&] { return !queue_.empty() || ended_; });
      callerWaits_ = false;
      waitSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::move(queue_.begin(), queue_.end(), std::back_inserter(taken_));
    queue_.clear();
    // Enough sets to refill what is read ahead; any more are let go here.
    if (returned_.size() < 2 * depth_) std::move(done_.begin(), done_.end(), std::back_inserter(returned_));
    const bool wake = threadWaits_;
    // The failure is rethrown only when no sets remain to be served before it.
    const bool failed = taken_.empty() && failure_;
    lock.unlock();
    done_.clear();
    if (wake) room_.notify_one();
    if (failed) std::rethrow_exception(failure_);
    if (taken_.empty()) return false;
  }
  set = std::move(taken_.front());
  taken_.pop_front();
  return true;
}

} // namespace TlPryx
