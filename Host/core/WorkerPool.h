// A few threads that run jobs in any order, for work that need not wait in line: the files of a
// surface are encoded side by side while the step's writer goes on with the next message. At most
// `maxWaiting` jobs wait (Submit waits for room), so memory stays bounded. The first failure stops the
// pool: jobs still waiting are dropped, and the submitter hears of it at its next Submit or at Wait.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TlPryx {

class WorkerPool {
public:
  WorkerPool(size_t threads, size_t maxWaiting);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool(); // lets running jobs end, drops waiting ones

  void Submit(std::function<void()> job);
  // Until every job submitted has run; rethrows the first failure.
  void Wait();

  // Threads worth starting for encoding beside a replay's tool, reader and writer threads: none on a
  // small machine.
  static size_t ThreadsForEncoding();

private:
  void Run();
  void Stop();

  size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable work_; // for the threads: a job, or stopping
  std::condition_variable room_; // for the submitter: room, everything done, or a failure
  std::deque<std::function<void()>> waiting_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_; // last: start once everything above is made
};

} // namespace TlPryx
