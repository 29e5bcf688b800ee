// tlpryx with its standard error on an 80-column terminal (a pseudo-terminal): the width is asked of
// the terminal, and no redraw of the progress line reaches the last column, where the next character
// would wrap and leave the row behind. A step's name as long as a user may give pushes the line past
// 80 columns as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <host/HostTestSupport.h>

extern char** environ;

using namespace TlPryxTest;

TEST(TlPryx_Terminal, ProgressRedrawsFitAnEightyColumnTerminal) {
  TempDir dir;
  const std::string step = "a_step_named_as_long_as_a_user_might_name_it_in_a_job_file";
  WriteText(dir / "job.json", R"({"name": "wide", "steps": [{"name": ")" + step +
                                  R"(", "tool": "ZykAppTestTool", "params": {"width": 5},
                                  "inputs": {"Input": {"kind": "empty", "count": 2}}}]})");
  int master = -1, slave = -1;
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0) << std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  const std::string program = (BinDir() / "tlpryx").string();
  const std::string job = (dir / "job.json").string();
  const std::string out = (dir / "out").string();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("run"), const_cast<char*>(job.c_str()),
                          const_cast<char*>("--out"), const_cast<char*>(out.c_str()), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  ASSERT_EQ(spawned, 0) << std::strerror(spawned);
  // Read until the terminal's last writer is gone (EIO on Linux).
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  // Each redraw: "\r", the line, "\x1b[K".
  size_t redraws = 0;
  for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
    const size_t end = text.find("\x1b[K", at);
    if (end == std::string::npos || text.find_first_of("\r\n", at + 1) < end || end == at + 1) continue;
    ++redraws;
    EXPECT_LT(end - at - 1, 80u) << text.substr(at + 1, end - at - 1);
  }
  EXPECT_GE(redraws, 1u) << text; // the outputs being written, at least
}
