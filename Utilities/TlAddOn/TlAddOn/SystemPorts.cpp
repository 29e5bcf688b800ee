#include "SystemPorts.h"

#include <ctime>

namespace TlAddOn {

void KeepOutputTail(std::string& text, const char* data, size_t size) {
  text.append(data, size);
  if (text.size() > kProcessOutputCap) text.erase(0, text.size() - kProcessOutputCap);
}

LocalTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (now == static_cast<std::time_t>(-1) || !::localtime_r(&now, &parts)) return {};
  return {parts.tm_hour, parts.tm_min, parts.tm_sec};
}

ThreadExecutor::ThreadExecutor(Post post)
    : post_(std::move(post)), alive_(std::make_shared<std::atomic<bool>>(true)) {}

ThreadExecutor::~ThreadExecutor() { Shutdown(); }

void ThreadExecutor::Shutdown() {
  alive_->store(false);
  WaitAll();
}

void ThreadExecutor::Start(Job job) {
  std::lock_guard lock(mutex_);
  // Threads of earlier jobs that have ended are joined here, so that a long session keeps no stacks.
  std::erase_if(workers_, [](Worker& w) {
    if (!w.done->load()) return false;
    w.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, job = std::move(job), alive = alive_, done]() {
    Completion completion = job();
    if (completion) {
      // The check runs on the dialog thread, where the executor is also destroyed: no race.
      post_([alive, completion = std::move(completion)]() {
        if (alive->load()) completion();
      });
    }
    done->store(true);
  });
  workers_.push_back({std::move(thread), std::move(done)});
}

void ThreadExecutor::WaitAll() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (Worker& w : workers)
    if (w.thread.joinable()) w.thread.join();
}

} // namespace TlAddOn
