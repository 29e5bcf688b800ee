/*
 * POSIX process helpers for tests: a pid known to have exited, and running a callback in a forked
 * child under another user and group.
 */
#include "process/PosixProcess.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZykTest {

pid_t GonePid() {
  const pid_t child = ::fork();
  // The child is reaped before return, so the pid names no running child.
  if (child == 0) _exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

bool MaySwitchUsers() { return ::geteuid() == 0; }

bool BecomeUser(uid_t user, gid_t group) {
  const gid_t groups[] = {group};
  // Groups and gid are changed before the uid, since once root is dropped they can no longer be
  // changed.
  if (::setgroups(1, groups) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) return false;
  ::umask(022);
  return ::geteuid() == user;
}

int RunAsUser(uid_t user, gid_t group, int (*body)(void*), void* context) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // The result is masked to 0..127; 0x7f marks a failed switch, so a body result that masks to
  // 0x7f also reads as -1.
  if (child == 0) _exit(BecomeUser(user, group) ? body(context) & 0x7f : 0x7f);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 0x7f) return -1;
  return WEXITSTATUS(status);
}

} // namespace ZykTest
