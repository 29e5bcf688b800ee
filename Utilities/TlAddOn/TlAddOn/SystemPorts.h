// The ports that need no dialog toolkit: starting programs, the local clock and worker threads.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Ports.h"

namespace TlAddOn {

class SpawnRunner : public ProcessRunner {
public:
  ProcessResult Run(const std::vector<std::string>& argv, const std::string& workingFolder, bool showConsole) override;
};

// Appends to a collected stream, keeping its last kProcessOutputCap bytes: the cause of a failure is
// at the end.
void KeepOutputTail(std::string& text, const char* data, size_t size);

class SystemClock : public Clock {
public:
  LocalTime Now() override;
};

// One thread per job; `post` hands a completion to the dialog thread. Completions posted after the
// executor is gone are dropped, so a late job never reaches a destroyed dialog.
class ThreadExecutor : public WorkerExecutor {
public:
  using Post = std::function<void(Completion)>;
  explicit ThreadExecutor(Post post);
  ~ThreadExecutor() override;
  void Start(Job job) override;
  void WaitAll() override;
  // Drops the completions still to come and waits for the running jobs.
  void Shutdown();

private:
  Post post_;
  std::shared_ptr<std::atomic<bool>> alive_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Worker> workers_;
};

} // namespace TlAddOn
