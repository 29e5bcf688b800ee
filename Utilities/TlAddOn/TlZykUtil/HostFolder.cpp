#include "HostFolder.h"

#include <Tl/Exception.h>
#include <sys/stat.h>

namespace TlZykUtil {

std::string HostProgramPath(const std::string& folder) { return folder + "/bin/win64/TlPryx.exe"; }

bool TlZykUtil_IsHostFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    TL_THROW_TEXT(zERROR_NOT_FOUND, "TlZykUtil_IsHostFolder", "Path not found: " + path);
  struct stat program {};
  return S_ISDIR(st.st_mode) && ::stat(HostProgramPath(path).c_str(), &program) == 0;
}

} // namespace TlZykUtil
