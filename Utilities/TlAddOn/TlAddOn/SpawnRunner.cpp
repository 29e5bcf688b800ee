// SpawnRunner on POSIX systems: posix_spawn with an argument vector and pipes for the two output
// streams, then waitpid.
#include "BoxwrightDlg.h"
#include "SystemPorts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the program inherits the manager's environment.
extern char** environ;

namespace TlAddOn {

const char* const CBoxwrightDlg::kInjectorName = "TlZykUtil";

namespace {

class FileActions {
public:
  // The actions are destroyed only when initialisation succeeded, and copying is deleted so they
  // are destroyed once.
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

// One end of a pipe, closed when dropped.
class Fd {
public:
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int Get() const { return fd_; }
  // Any descriptor already held is closed before the new one is taken.
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
  bool Open() {
    int fds[2];
    // Close-on-exec keeps these ends out of the started program, except for the copies that dup2
    // makes onto its standard streams, which do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    return true;
  }
};

// Writes in a loop because write may accept only part of the buffer. It retries on EINTR and drops
// the rest on any other failure.
void PassThrough(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Reads both streams until the program has closed them.
void Collect(int outFd, int errFd, bool passThrough, ProcessResult& result) {
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  const int ownFds[2] = {STDOUT_FILENO, STDERR_FILENO};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    // There is no timeout: Collect returns only when both streams have ended or poll fails, so a
    // program that holds its streams open blocks here.
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // An interrupted read is tried again on the next poll.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // poll ignores a negative descriptor, so an ended stream is no longer watched.
        fds[i].fd = -1;
        --open;
        continue;
      }
      KeepOutputTail(*texts[i], buffer, static_cast<size_t>(n));
      if (passThrough) PassThrough(ownFds[i], buffer, static_cast<size_t>(n));
    }
  }
}

ProcessResult NotStarted(const std::string& why) {
  ProcessResult result;
  result.startError = why;
  return result;
}

// The system's words and number, so that a refusal of the system is told from a program that failed.
std::string SystemError(int error) { return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")"; }

} // namespace

ProcessResult SpawnRunner::Run(const std::vector<std::string>& argv, const std::string& workingFolder,
                               bool showConsole) {
  if (argv.empty()) return NotStarted("no program");
  FileActions actions;
  if (!actions.Ok()) return NotStarted("cannot prepare the start");
  Pipe out, err;
  // Pipes already opened are closed by their destructors on this early return.
  if (!out.Open() || !err.Open()) return NotStarted("cannot make a pipe: " + SystemError(errno));
  // The change of folder happens in the child before exec, leaving the manager's own folder as it
  // was.
  if (!workingFolder.empty() && ::posix_spawn_file_actions_addchdir_np(actions.Get(), workingFolder.c_str()) != 0)
    return NotStarted("cannot prepare the start");
  // The program's streams are the manager's to read; it gets no input.
  if (::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), out.write.Get(), STDOUT_FILENO) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), err.write.Get(), STDERR_FILENO) != 0)
    return NotStarted("cannot prepare the start");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawn takes non-const pointers, and the strings stay owned by argv for the whole call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno. argv[0] is used as a
  // path, without a PATH search.
  if (const int failed = ::posix_spawn(&pid, argv[0].c_str(), actions.Get(), nullptr, args.data(), environ))
    return NotStarted(SystemError(failed));
  ProcessResult result;
  result.started = true;
  // The manager's write ends must be closed first; otherwise the read ends would never reach end
  // of stream and Collect would wait forever.
  out.write.Close();
  err.write.Close();
  Collect(out.read.Get(), err.read.Get(), showConsole, result);
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // When waitpid fails, the result reports started with exitCode -1.
  if (waited < 0) return result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

} // namespace TlAddOn
