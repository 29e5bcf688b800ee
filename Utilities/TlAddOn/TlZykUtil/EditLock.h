// Two runs on one target (a firmware archive, a host folder) take turns: a run holds the target's lock
// file from before it reads the target until its result is published, and a second run waits for it.
// The system drops the lock when its run ends, however it ends.
#pragma once
#include <chrono>
#include <string>
#include <zApi/zLock.h>

namespace TlZykUtil {

// How long a run waits for another run's edit of the same target before it gives up.
inline constexpr std::chrono::seconds kEditWait{600};

// The lock file of a target: ".<name>.lock" beside an archive (beside the file a link leads to),
// ".zykPackages.xml.lock" inside a host folder, beside the package list that is rewritten.
std::string EditLockPath(const std::string& target);

class EditLock {
public:
  // Takes the target's lock; when another run holds it, says so once and waits up to `wait`, then
  // throws a Tl::Exception naming the target and the run that holds it.
  explicit EditLock(const std::string& target, std::chrono::milliseconds wait = kEditWait);

private:
  zApi::HeldLock lock_;
};

} // namespace TlZykUtil
