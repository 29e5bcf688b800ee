#include "BackgroundWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include <TlVision/TlVision.h>

namespace TlPryx {
namespace {

// About what a message's files need in memory while they are made.
size_t PendingBytes(const RecordedOutput& record) {
  zObject msg = record.message.Get();
  if (!TvSurfaceMsg_Is(msg)) return 256;
  const uint64_t bytes = 256 + uint64_t{TvSurfaceMsg_Width(msg)} * TvSurfaceMsg_Length(msg) * 3;
  return static_cast<size_t>(std::min<uint64_t>(bytes, std::numeric_limits<size_t>::max()));
}

} // namespace

BackgroundWriter::BackgroundWriter(StepOutputWriter& writer, size_t maxPendingBytes, size_t maxPendingMessages)
    : writer_(writer), maxPendingBytes_(maxPendingBytes), maxPendingMessages_(maxPendingMessages),
      thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() { Stop(); }

void BackgroundWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear(); // not written: the run failed, or Finish did it all
    pendingBytes_ = 0;
  }
  work_.notify_all();
  room_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    threadWaits_ = true;
    work_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    threadWaits_ = false;
    if (queue_.empty()) return; // closing, and everything written
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      writer_.Write(next.record);
    } catch (...) {
      failure = std::current_exception();
    }
    next.record.message = Tl::Object(); // let go before taking the lock
    lock.lock();
    pendingBytes_ -= std::min(pendingBytes_, next.bytes);
    if (failure) {
      failure_ = failure;
      queue_.clear();
      pendingBytes_ = 0;
    }
    if (senderWaits_ || failure_) room_.notify_all();
    if (failure_) {
      work_.wait(lock, [&] { return closing_; });
      return;
    }
  }
}

void BackgroundWriter::Write(RecordedOutput record) {
  const size_t bytes = PendingBytes(record);
  std::unique_lock lock(mutex_);
  const auto roomFor = [&] {
    return failure_ || closing_ || pendingBytes_ == 0 ||
           (pendingBytes_ + bytes <= maxPendingBytes_ && queue_.size() < maxPendingMessages_);
  };
  if (!roomFor()) {
    const auto start = std::chrono::steady_clock::now();
    senderWaits_ = true;
    room_.wait(lock, roomFor);
    senderWaits_ = false;
    waitSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (failure_) std::rethrow_exception(failure_);
  if (closing_) throw HostError("the outputs of this step are finished already");
  queue_.push_back({std::move(record), bytes});
  pendingBytes_ += bytes;
  const bool wake = threadWaits_;
  lock.unlock();
  if (wake) work_.notify_one();
}

WrittenOutputs BackgroundWriter::Finish() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  return writer_.Finish();
}

} // namespace TlPryx
