// A private folder for unpacking packages (mode 0700, fresh name under the temporary folder that
// carries the process id), removed with everything in it when the object goes, or when SIGINT, SIGTERM
// or SIGHUP ends the run. The run holds it meanwhile (zApi's HeldLock); what a killed run left there,
// no longer held, is removed when the next one makes its folder, wherever the two runs run.
#pragma once
#include <string>
#include <zApi/zLock.h>

namespace TlZykUtil {

class ScratchFolder {
public:
  ScratchFolder(); // throws Tl::Exception when no folder can be made
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // A new empty folder inside, named `name` below a fresh numbered parent.
  std::string NewFolder(const std::string& name);

private:
  std::string path_;
  unsigned next_ = 0;
  int slot_ = -1;
  zApi::HeldLock hold_;
};

} // namespace TlZykUtil
