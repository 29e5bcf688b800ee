#include "HostFolder.h"

#include <Tl/Exception.h>
#include <sys/stat.h>

#include "PathSafety.h"

namespace TlZykUtil {

std::string HostProgramPath(const std::string& folder) { return folder + "/bin/win64/TlPryx.exe"; }
std::string HostManifestPath(const std::string& folder) { return folder + "/zykPackages.xml"; }

bool TlZykUtil_IsHostFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    TL_THROW_TEXT(zERROR_NOT_FOUND, "TlZykUtil_IsHostFolder", "Path not found: " + path);
  struct stat program {};
  return S_ISDIR(st.st_mode) && ::stat(HostProgramPath(path).c_str(), &program) == 0;
}

std::string CheckedHostDestination(const std::string& folder, const std::string& destination, const char* origin) {
  std::string relative = WithSlashes(destination);
  if (!ResolveTargetInside(folder, relative))
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "Destination outside the host folder: " + destination);
  return relative;
}

} // namespace TlZykUtil
