// SpawnRunner on POSIX systems: posix_spawn with an argument vector, then waitpid.
#include "SystemPorts.h"

#include <cerrno>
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

} // namespace TlAddOn
