// Writes a step's outputs on a thread of its own, so that the tool does not wait for encoders and the
// disk. Messages wait in a queue of bounded size (by the bytes their files need): a sender that finds
// it full waits, so memory stays bounded however long the run. A write that fails stops the writing;
// the sender hears of it at its next Write or at Finish.
// The thread is woken for a batch of small messages, not for each one (waking a thread costs more
// than writing a line), and at once for a large one. The writer's progress, when it reports to one,
// counts a message's files from when it is queued.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <vector>
#include <exception>
#include <mutex>
#include <thread>

#include "OutputWriter.h"

namespace TlPryx {

class BackgroundWriter {
public:
  // At most `maxPendingBytes` and `maxPendingMessages` wait; one message is always let in, however
  // large.
  explicit BackgroundWriter(StepOutputWriter& writer, size_t maxPendingBytes = size_t{16} << 20,
                            size_t maxPendingMessages = 1024);
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  ~BackgroundWriter(); // stops the thread; what is still waiting is not written

  // Queues one message; rethrows the failure of an earlier write.
  void Write(RecordedOutput record);
  // Queues all of `records`, in order, and empties it. Small messages are held back on the sender's
  // side until a batch is worth the lock.
  void Write(std::vector<RecordedOutput>& records);
  // Waits until everything queued is written, then finishes the writer (on the calling thread).
  WrittenOutputs Finish();

  double WaitSeconds() const { return waitSeconds_; } // the sender's time waiting for room

private:
  struct Pending {
    RecordedOutput record;
    size_t bytes;
  };
  void Run();
  void Stop();
  void Expect(const RecordedOutput& record); // tells the writer's progress what is coming
  bool RoomFor(size_t bytes) const; // with mutex_ held
  bool BatchDue() const;            // with mutex_ held: enough waits to wake the thread
  void Queue(RecordedOutput&& record, size_t bytes, std::unique_lock<std::mutex>& lock);
  void WakeIfDue(std::unique_lock<std::mutex>& lock); // unlocks
  void Flush();                                        // queues what the sender holds back

  StepOutputWriter& writer_;
  size_t maxPendingBytes_;
  size_t maxPendingMessages_;
  std::mutex mutex_;
  std::condition_variable work_; // for the thread: a message, or closing
  std::condition_variable room_; // for the sender: room in the queue, or a failure
  bool threadWaits_ = false;     // notified only when someone waits: a run hands over millions
  bool senderWaits_ = false;
  std::vector<Pending> queue_; // taken whole by the thread, for a batch
  size_t queuedBytes_ = 0;     // of the queue
  size_t pendingBytes_ = 0;    // of the queue and of the messages being written
  bool closing_ = false; // no more messages come
  std::exception_ptr failure_;
  double waitSeconds_ = 0;
  std::vector<Pending> held_; // the sender's, not yet queued
  size_t heldBytes_ = 0;
  std::thread thread_; // last: starts once everything above is made
};

} // namespace TlPryx
