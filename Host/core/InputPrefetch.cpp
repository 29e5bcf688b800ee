#include "InputPrefetch.h"

#include <algorithm>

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

void InputPrefetch::Run() {
  size_t read = 0;
  std::vector<InputSet> spare; // sets given back, refilled one by one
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
        shareMillionths_.store(share < 0 ? -1 : static_cast<int32_t>(std::min(share, 1.0) * 1e6),
                               std::memory_order_relaxed);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    if (!more || failure) {
      failure_ = failure;
      ended_ = true;
      lock.unlock();
      ready_.notify_all();
      return;
    }
    if (queue_.size() >= depth_ && !stopping_) {
      threadWaits_ = true;
      room_.wait(lock, [&] { return queue_.size() + batch_ <= depth_ || stopping_; });
      threadWaits_ = false;
    }
    if (stopping_) return;
    queue_.push_back(std::move(set));
    // A waiting caller is woken for a batch, or for the one set a shallow queue holds.
    const bool wake = callerWaits_ && queue_.size() >= batch_;
    if (!returned_.empty() && spare.empty()) spare.swap(returned_);
    lock.unlock();
    if (wake) ready_.notify_one();
  }
}

double InputPrefetch::ShareRead() const {
  const int32_t millionths = shareMillionths_.load(std::memory_order_relaxed);
  return millionths < 0 ? -1.0 : millionths / 1e6;
}

bool InputPrefetch::Next(InputSet& set) {
  std::unique_lock lock(mutex_);
  if (queue_.empty() && !ended_) {
    callerWaits_ = true;
    ready_.wait(lock, [&] { return queue_.size() >= batch_ || ended_; });
    callerWaits_ = false;
  }
  if (!set.empty() && returned_.size() < depth_) returned_.push_back(std::move(set));
  if (queue_.empty()) {
    if (failure_) std::rethrow_exception(failure_);
    set.clear();
    return false;
  }
  set = std::move(queue_.front());
  queue_.pop_front();
  const bool wake = threadWaits_ && queue_.size() + batch_ <= depth_;
  lock.unlock();
  if (wake) room_.notify_one();
  return true;
}

} // namespace TlPryx
