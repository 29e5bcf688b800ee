#include "HostFolder.h"

#include <Tl/Exception.h>
#include <filesystem>
#include <zApi/zFileName.h>
#include <zApi/zSystemPath.h>

#include "Output.h"
#include "PathSafety.h"

namespace TlZykUtil {

std::string HostProgramPath(const std::string& folder) { return folder + "/bin/win64/TlPryx.exe"; }
std::string HostManifestPath(const std::string& folder) { return folder + "/zykPackages.xml"; }

bool TlZykUtil_IsHostFolder(const std::string& path) {
  std::error_code error;
  const auto st = std::filesystem::status(zApi::SystemPath(path), error);
  if (!std::filesystem::exists(st))
    TL_THROW_TEXT(zERROR_NOT_FOUND, "TlZykUtil_IsHostFolder", "Path not found: " + Shown(path));
  return std::filesystem::is_directory(st) &&
         std::filesystem::exists(zApi::SystemPath(HostProgramPath(path)), error);
}

std::string CheckedHostDestination(const std::string& folder, const std::string& destination, const char* origin) {
  std::string relative = WithSlashes(destination);
  // A name the system would alter, or read as a device or a data stream, is not the file it seems.
  if (const char* problem = IsPlainRelative(relative) ? zApi::PathNameProblem(relative) : nullptr)
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "Destination refused, " + std::string(problem) + ": " + destination);
  if (!ResolveTargetInside(folder, relative))
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "Destination outside the host folder: " + Shown(destination));
  return relative;
}

} // namespace TlZykUtil
