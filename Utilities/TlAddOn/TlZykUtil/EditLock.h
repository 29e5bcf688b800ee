// Two runs on one target (a firmware archive, a host folder) take turns: a run holds the target's lock
// file from before it reads the target until its result is published, and a second run waits for it.
// The system drops the lock when its run ends, however it ends.
#pragma once
#include <chrono>
#include <string>
#include <vector>
#include <zApi/zLock.h>

namespace TlZykUtil {

// How long a run waits for another run's edit of the same target before it gives up.
inline constexpr std::chrono::seconds kEditWait{600};

// The lock file of a target: ".<name>.lock" beside an archive (beside the file a link leads to),
// ".zykPackages.xml.lock" inside a host folder, beside the package list that is rewritten.
std::string EditLockPath(const std::string& target);

// A target of a run, and whether the run only reads it.
struct EditTarget {
  std::string path;
  bool onlyRead = false;
};

class EditLock {
public:
  // Takes the targets' locks in the order of their lock files' names, the same for every run, so that
  // two runs never wait for each other. When another run holds one, says so once and waits up to
  // `wait`, then throws a Tl::Exception naming the target and the run that holds it. A target only
  // read goes without its lock where no lock file can be made beside it (a folder this user may not
  // write); one that is written never does. A lock file made gets the permissions of what it guards.
  explicit EditLock(const std::vector<EditTarget>& targets, std::chrono::milliseconds wait = kEditWait);
  explicit EditLock(const std::string& target, std::chrono::milliseconds wait = kEditWait)
      : EditLock(std::vector<EditTarget>{{target, false}}, wait) {}

private:
  std::vector<zApi::HeldLock> locks_;
};

} // namespace TlZykUtil
