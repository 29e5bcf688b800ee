// posix_spawn with the output and error streams in files of a temporary folder.
#include <process/ProgramRun.h>

#include "Capture.h"
#include "RunReport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

// POSIX leaves it to the program to declare `environ`; RunProgram reads it to build the child's
// environment.
extern char** environ;

namespace fs = std::filesystem;

namespace ZykTest {
namespace {

// The number stays in the text, as "No such file or directory (errno 2)", which ProgramRunTest's
// pattern expects.
std::string SystemError(int error) { return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")"; }

// Owns one posix_spawn file-actions object so that it is destroyed on every way out of RunProgram,
// including the throw after a refused start. Copies are deleted because two copies would destroy
// the same object.
class SpawnActions {
public:
  SpawnActions() {
    if (const int error = posix_spawn_file_actions_init(&actions_))
      throw std::runtime_error("cannot set up a program run: " + SystemError(error));
  }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

private:
  posix_spawn_file_actions_t actions_{};
};

} // namespace

// mkdtemp replaces the six trailing X's in place and creates the folder, or fails with errno set.
// canonical then gives the resolved path.
fs::path MakeTempFolder(const std::string& tag) {
  std::string pattern = (fs::temp_directory_path() / (tag + kScripts + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder: " + SystemError(errno));
  return fs::canonical(pattern);
}

ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const fs::path& workingFolder) {
  const Capture capture;
  const auto started = std::chrono::steady_clock::now();
  RunRecord record{program, args, env, workingFolder, {}, {}, {}};

  // Inherited entries whose name (the text before the first '=') is a key of `env` are skipped,
  // then `env` is appended. For example, PATH=/usr/bin with env {PATH: /opt} leaves only
  // PATH=/opt.
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
  }
  for (const auto& [key, value] : env) envText.push_back(key + "=" + value);
  std::vector<char*> envp;
  // envp and argv point into envText's and argText's buffers, so those vectors must stay unchanged
  // until posix_spawn returns.
  for (std::string& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);

  // The child's argv[0] is the program path as given.
  std::vector<std::string> argText{program.string()};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argText) argv.push_back(s.data());
  argv.push_back(nullptr);

  SpawnActions actions;
  // The child's descriptors 1 and 2 go to the capture files, which are truncated and made
  // owner-only. Its standard input is inherited.
  posix_spawn_file_actions_addopen(actions.Get(), 1, capture.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(actions.Get(), 2, capture.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(actions.Get(), workingFolder.c_str());
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno. The refusal is recorded with
  // its time before the throw, so a failing test's report still lists it.
  if (const int refused = posix_spawn(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), envp.data())) {
    record.refused = SystemError(refused);
    record.took = std::chrono::steady_clock::now() - started;
    RecordRun(record);
    throw StartRefused("cannot start " + Utf8(program) + ": " + record.refused, static_cast<unsigned long>(refused));
  }
  int status = 0;
  // waitpid is retried on EINTR, so a signal to this process does not lose the child's status.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + Utf8(program) + ": " + SystemError(errno));
  }
  // A signalled child reports 128 plus the signal, e.g. SIGKILL (9) gives 137.
  record.run = capture.Result(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  record.took = std::chrono::steady_clock::now() - started;
  RecordRun(record);
  return record.run;
}

} // namespace ZykTest
