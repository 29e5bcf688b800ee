/*
 * Starts a program by its path with posix_spawn, gives it the caller's environment and error
 * stream with its output on /dev/null, and waits for it. The wait status becomes the exit code,
 * kProcessKilled with the signal's description, or -1 with a reason. FileActions destroys the
 * spawn's file actions only when their init succeeded.
 */
#include "ProcessRunner.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace TlZykUtil {

const char* const kProgramSuffix = "";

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

// The system's words followed by the number, so one refused start can be told from another.
std::string SystemError(int error) { return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")"; }

// "killed by signal 25 (File size limit exceeded)": the number, as shells and logs give it, and the
// system's description.
std::string SignalText(int signal) {
  // sigdescr_np gives null for a number without a description, hence the fallback.
  const char* description = ::sigdescr_np(signal);
  return "killed by signal " + std::to_string(signal) + " (" + (description ? description : "unknown signal") + ")";
}

} // namespace

int RunProcess(const std::string& program, const std::vector<std::string>& args, std::string& failure) {
  failure.clear();
  FileActions actions;
  // Only the child's standard output is redirected; its input and error stream stay the caller's.
  if (!actions.Ok() || ::posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0) {
    failure = "cannot prepare its start";
    return -1;
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Never looked up: a bare name would run whatever program of that name comes first on PATH.
  if (program.find('/') == std::string::npos) {
    failure = "it is named without its folder";
    return -1;
  }
  pid_t pid = 0;
  // posix_spawn returns its error instead of setting errno, so the value is copied into errno for
  // callers that read it.
  if (const int refused = ::posix_spawn(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), environ)) {
    failure = SystemError(refused);
    errno = refused;
    return -1;
  }
  int wstatus = 0;
  pid_t waited = 0;
  // Retried on EINTR so that a signal during the wait does not lose the child's status.
  do {
    waited = ::waitpid(pid, &wstatus, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    failure = "cannot wait for it: " + SystemError(errno);
    return -1;
  }
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) {
    failure = SignalText(WTERMSIG(wstatus));
    return kProcessKilled;
  }
  failure = "it ended in an unknown way";
  return -1;
}

} // namespace TlZykUtil
