#include "SystemPorts.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace TlAddOn {

namespace {

class FileActions {
public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool Ok() const { return ok_; }
  posix_spawn_file_actions_t* Get() { return &actions_; }

private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

} // namespace

ProcessResult SpawnRunner::Run(const std::vector<std::string>& argv, const std::string& workingFolder,
                               bool showConsole) {
  if (argv.empty()) return {};
  FileActions actions;
  if (!actions.Ok()) return {};
  if (!workingFolder.empty() && ::posix_spawn_file_actions_addchdir_np(actions.Get(), workingFolder.c_str()) != 0)
    return {};
  if (!showConsole) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      if (::posix_spawn_file_actions_addopen(actions.Get(), fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0) != 0)
        return {};
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0].c_str(), actions.Get(), nullptr, args.data(), environ) != 0) return {};
  ProcessResult result;
  result.started = true;
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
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
