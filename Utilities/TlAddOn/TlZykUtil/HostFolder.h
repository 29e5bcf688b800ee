// Host installation folders: a folder that holds the host program.
#pragma once
#include <string>

namespace TlZykUtil {

// "<folder>/bin/win64/TlPryx.exe".
std::string HostProgramPath(const std::string& folder);
// True for a folder holding the host program; throws -999 "Path not found: " when nothing is there.
bool TlZykUtil_IsHostFolder(const std::string& path);

} // namespace TlZykUtil
