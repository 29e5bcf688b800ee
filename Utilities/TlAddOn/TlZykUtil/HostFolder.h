// Host installation folders: a folder that holds the host program.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace TlZykUtil {

// "<folder>/bin/win64/TlPryx.exe".
std::string HostProgramPath(const std::string& folder);
// "<folder>/zykPackages.xml", the folder's package list.
std::string HostManifestPath(const std::string& folder);
// The files of the host folder `folder` that the host program loads as it starts: the program, the
// libraries its import table names that lie in its own folder (where the system looks first), and
// theirs in turn, at most kMaxHostModules; each by its real path (ResolveFileInside). A file that is no
// PE file, or one too large to read, loads nothing further.
std::vector<std::string> HostProgramModules(const std::string& folder);
inline constexpr size_t kMaxHostModules = 256;
// The host folder's own files, which no package may replace or delete whatever the package list says,
// by real path (ResolveTargetInside): the host program, the libraries it loads (HostProgramModules), the
// package list and its lock file; each with why it is the host's ("it is the host program").
std::map<std::string, std::string> HostOwnFiles(const std::string& folder);
// True for a folder holding the host program; throws -999 "Path not found: " when nothing is there.
bool TlZykUtil_IsHostFolder(const std::string& path);
// A Destination of the host folder `folder` (backslashes read as separators), refused with `origin`
// unless it stays inside the folder.
std::string CheckedHostDestination(const std::string& folder, const std::string& destination, const char* origin);

} // namespace TlZykUtil
