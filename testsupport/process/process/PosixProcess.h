// Processes for tests on POSIX systems: one that has ended, whose id names nobody; and a second user.
// Tests of what several users share (a group-writable folder of firmware, a shared output folder) run
// their second user's side in a child process that becomes that user; only root may.
#pragma once
#include <sys/types.h>

namespace ZykTest {

// Users and a group of their own for such tests; no account needs them.
inline constexpr uid_t kFirstUser = 48001, kSecondUser = 48002;
inline constexpr gid_t kSharedGroup = 48000;

// The id of a child process that has ended and been waited for: no process has it (until reused).
pid_t GonePid();

// Whether this process may become another user (it runs as root).
bool MaySwitchUsers();
// In a child process: becomes `user` with `group` as its only group and the usual umask 022, as a
// login would. False when the system refuses.
bool BecomeUser(uid_t user, gid_t group);
// Runs `body` in a child process as `user`; its answer, or -1 when the child could not become that
// user or ended otherwise.
int RunAsUser(uid_t user, gid_t group, int (*body)(void*), void* context);

} // namespace ZykTest
