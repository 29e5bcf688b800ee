// Host installation folders: a folder that holds the host program.
#pragma once
#include <string>

namespace TlZykUtil {

// "<folder>/bin/win64/TlPryx.exe".
std::string HostProgramPath(const std::string& folder);
// "<folder>/zykPackages.xml", the folder's package list.
std::string HostManifestPath(const std::string& folder);
// True for a folder holding the host program; throws -999 "Path not found: " when nothing is there.
bool TlZykUtil_IsHostFolder(const std::string& path);
// A Destination of the host folder `folder` (backslashes read as separators), refused with `origin`
// unless it stays inside the folder.
std::string CheckedHostDestination(const std::string& folder, const std::string& destination, const char* origin);

} // namespace TlZykUtil
