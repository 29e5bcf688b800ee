// Reads a step's input sets ahead on a thread of its own, so that the tool does not wait for files
// and decoding. About `depth` sets wait. A failure of the reader reaches the caller in its place:
// after the sets read before it.
// The two threads hand sets over by batches: taking the lock and waking a thread cost more than
// reading a small set. The sets the caller is done with go back to the reader, which refills them (a
// source may reuse a message nobody else holds) or lets them go on its own thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <TlPipe/MessageInput.h>

namespace TlPryx {

class InputPrefetch {
public:
  using InputSet = std::vector<TlPipe::Tools::MessageInput>;
  // Fills the next set; false at the end. `set` is empty or a set the caller gave back, whose messages
  // the reader may refill. Called on the prefetch thread only.
  using Reader = std::function<bool(InputSet&)>;
  // The share of the input read so far (0..1, negative when unknown); asked on the prefetch thread.
  using Share = std::function<double()>;

  InputPrefetch(Reader reader, Share share, size_t depth = 64);
  InputPrefetch(const InputPrefetch&) = delete;
  InputPrefetch& operator=(const InputPrefetch&) = delete;
  ~InputPrefetch(); // stops the thread

  // The next set, in order, in place of the one `set` held (which goes back to the reader); false at
  // the end; rethrows the reader's failure. Called on one thread.
  bool Next(InputSet& set);
  // The share of the input read, as last seen by the prefetch thread.
  double ShareRead() const;
  // The caller's time in Next waiting for sets to be read.
  double WaitSeconds() const { return waitSeconds_; }

private:
  void Run();
  // Hands the thread's batch over, waiting for room; false when stopping. With mutex_ held.
  bool HandOver(std::vector<InputSet>& batch, std::unique_lock<std::mutex>& lock);

  Reader reader_;
  Share shareOf_;
  size_t depth_;
  size_t batch_; // sets handed over at once
  std::mutex mutex_;
  std::condition_variable ready_; // for the caller: sets, the end or a failure
  std::condition_variable room_;  // for the thread: room for a batch, or stopping
  bool callerWaits_ = false;      // notified only when someone waits
  bool threadWaits_ = false;
  std::vector<InputSet> queue_;    // read, in order
  std::vector<InputSet> returned_; // given back by the caller, for the thread to refill or let go
  bool ended_ = false;             // the reader gave its last set, or failed
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::atomic<int32_t> shareMillionths_{-1}; // a word every target stores at once
  // The caller's side, touched by the caller only: sets taken from queue_, and sets done with.
  std::deque<InputSet> taken_;
  std::vector<InputSet> done_;
  double waitSeconds_ = 0;
  std::thread thread_; // last: starts once everything above is made
};

} // namespace TlPryx
