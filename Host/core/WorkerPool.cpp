#include "WorkerPool.h"

#include <algorithm>

#include "os/HostOs.h"

namespace TlPryx {

WorkerPool::WorkerPool(size_t threads, size_t maxWaiting) : maxWaiting_(std::max<size_t>(maxWaiting, 1)) {
  try {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  } catch (...) {
    Stop();
    throw;
  }
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  work_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

size_t WorkerPool::ThreadsForEncoding() {
  const size_t cpus = Os::UsableProcessors();
  return cpus >= 4 ? std::min<size_t>(cpus - 3, 3) : 0;
}

void WorkerPool::Run() {
  // Behind the tool's thread when the machine is busy: encoding can wait, the tool should not.
  Os::LowerThreadPriority();
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return; // stopping
    std::function<void()> job = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr; // what it holds goes before the submitter hears the job is done
    lock.lock();
    --running_;
    if (failure && !failure_) {
      failure_ = failure;
      waiting_.clear();
    }
    room_.notify_all();
  }
}

void WorkerPool::Submit(std::function<void()> job) {
  if (threads_.empty()) { // no threads: here, and stopped by a failure all the same
    if (failure_) std::rethrow_exception(failure_);
    try {
      job();
    } catch (...) {
      failure_ = std::current_exception();
      throw;
    }
    return;
  }
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return failure_ || waiting_.size() < maxWaiting_; });
  if (failure_) std::rethrow_exception(failure_);
  waiting_.push_back(std::move(job));
  lock.unlock();
  work_.notify_one();
}

void WorkerPool::Wait() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return failure_ || (waiting_.empty() && running_ == 0); });
  if (failure_) {
    room_.wait(lock, [&] { return running_ == 0; }); // nothing writes once the caller goes on
    std::rethrow_exception(failure_);
  }
}

} // namespace TlPryx
