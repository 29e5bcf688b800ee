/*
 * Moves a step's outputs from the sender's thread to a writer thread through one queue guarded by
 * mutex_. The sender adds messages with Write, directly or through held_ and Flush, and waits on
 * room_ while the bounds are reached. The thread wakes on work_, takes the whole queue and writes
 * it outside the lock. A failed write is kept in failure_ and releases the sender, which rethrows
 * it; Finish flushes, sets closing_, joins the thread once it has written everything, and finishes
 * the writer.
 */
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
  // Messages that TvSurfaceMsg_Is rejects count a flat 256 bytes.
  if (!TvSurfaceMsg_Is(msg)) return 256;
  // Widened to 64 bits before multiplying: width 1920 and length 1080 give 256 + 1920 * 1080 * 3 =
  // 6221056 bytes.
  const uint64_t bytes = 256 + uint64_t{TvSurfaceMsg_Width(msg)} * TvSurfaceMsg_Length(msg) * 3;
  return static_cast<size_t>(std::min<uint64_t>(bytes, std::numeric_limits<size_t>::max()));
}

} // namespace

// The thread is woken when this much waits, or at Finish.
constexpr size_t kWakeBytes = size_t{64} << 10;

BackgroundWriter::BackgroundWriter(StepOutputWriter& writer, size_t maxPendingBytes, size_t maxPendingMessages)
    : writer_(writer), maxPendingBytes_(maxPendingBytes), maxPendingMessages_(maxPendingMessages),
      thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() { Stop(); }

void BackgroundWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear(); // not written: the run failed, or Finish did it all
    queuedBytes_ = 0;
    pendingBytes_ = 0;
  }
  work_.notify_all();
  room_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::Run() {
  std::vector<Pending> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    threadWaits_ = true;
    // closing_ wakes the thread even for an empty queue, so Finish's join cannot hang; a queue
    // left at closing is still written below before it returns.
    work_.wait(lock, [&] { return closing_ || BatchDue() || (senderWaits_ && !queue_.empty()); });
    threadWaits_ = false;
    if (queue_.empty()) {
      if (closing_) return; // everything written
      continue;
    }
    batch.swap(queue_);
    queuedBytes_ = 0;
    lock.unlock();
    std::exception_ptr failure;
    size_t done = 0;
    for (Pending& next : batch) {
      try {
        writer_.Write(next.record);
      } catch (...) {
        failure = std::current_exception();
        break;
      }
      next.record.message = Tl::Object(); // let go as soon as written
      done += next.bytes;
      // Room is otherwise returned once per batch; after a message of 64 KiB or more, its bytes
      // and those of the small ones before it are released at once.
      if (next.bytes >= kWakeBytes) { // a large message makes room at once
        lock.lock();
        // min keeps the subtraction from wrapping after Stop or a failure has reset pendingBytes_
        // to zero.
        pendingBytes_ -= std::min(pendingBytes_, done);
        done = 0;
        const bool wake = senderWaits_;
        lock.unlock();
        if (wake) room_.notify_all();
      }
    }
    batch.clear();
    lock.lock();
    pendingBytes_ -= std::min(pendingBytes_, done);
    if (failure) {
      failure_ = failure;
      // Nothing more is written after a failure: waiting messages are dropped, and the sender,
      // which RoomFor now lets through, rethrows failure_ in Queue.
      queue_.clear();
      queuedBytes_ = 0;
      pendingBytes_ = 0;
    }
    if (senderWaits_ || failure_) room_.notify_all();
    if (failure_) {
      // The thread stays until closing_ so that Finish or Stop joins it; Finish then rethrows
      // failure_.
      work_.wait(lock, [&] { return closing_; });
      return;
    }
  }
}

bool BackgroundWriter::BatchDue() const {
  return queuedBytes_ >= kWakeBytes || queue_.size() > maxPendingMessages_ / 4;
}

bool BackgroundWriter::RoomFor(size_t bytes) const {
  // pendingBytes_ == 0 lets one message in however large; with 16 MiB allowed and 10 MiB pending,
  // a 7 MiB message waits.
  return failure_ || closing_ || pendingBytes_ == 0 ||
         (pendingBytes_ + bytes <= maxPendingBytes_ && queue_.size() < maxPendingMessages_);
}

void BackgroundWriter::Queue(RecordedOutput&& record, size_t bytes, std::unique_lock<std::mutex>& lock) {
  if (!RoomFor(bytes)) {
    const auto start = std::chrono::steady_clock::now();
    senderWaits_ = true;
    // The thread may be waiting for a batch that this full queue will not grow into.
    if (threadWaits_) work_.notify_one();
    room_.wait(lock, [&] { return RoomFor(bytes); });
    senderWaits_ = false;
    waitSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Checked after the wait: a failure or closing also ends it, and the message is then not queued.
  if (failure_) std::rethrow_exception(failure_);
  if (closing_) throw HostError("the outputs of this step are finished already");
  queue_.push_back({std::move(record), bytes});
  queuedBytes_ += bytes;
  pendingBytes_ += bytes;
}

void BackgroundWriter::WakeIfDue(std::unique_lock<std::mutex>& lock) {
  const bool wake = threadWaits_ && BatchDue();
  lock.unlock();
  if (wake) work_.notify_one();
}

void BackgroundWriter::Expect(const RecordedOutput& record) {
  if (WriteProgress* progress = writer_.Progress()) progress->Expect(WorkOf(record.message.Get()));
}

void BackgroundWriter::Write(RecordedOutput record) {
  Expect(record);
  const size_t bytes = PendingBytes(record);
  std::unique_lock lock(mutex_);
  Queue(std::move(record), bytes, lock);
  WakeIfDue(lock);
}

void BackgroundWriter::Write(std::vector<RecordedOutput>& records) {
  for (RecordedOutput& record : records) {
    Expect(record);
    const size_t bytes = PendingBytes(record);
    held_.push_back({std::move(record), bytes});
    heldBytes_ += bytes;
  }
  records.clear();
  if (heldBytes_ >= kWakeBytes || held_.size() > maxPendingMessages_ / 4) Flush();
}

void BackgroundWriter::Flush() {
  if (held_.empty()) return;
  std::unique_lock lock(mutex_);
  try {
    for (Pending& pending : held_) Queue(std::move(pending.record), pending.bytes, lock);
  } catch (...) {
    // Held messages are dropped after a failure, so a later Flush does not queue them again.
    held_.clear();
    heldBytes_ = 0;
    throw;
  }
  held_.clear();
  heldBytes_ = 0;
  WakeIfDue(lock);
}

WrittenOutputs BackgroundWriter::Finish() {
  Flush();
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
