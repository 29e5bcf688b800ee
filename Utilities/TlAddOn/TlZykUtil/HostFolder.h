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
// "bin/win64/TlPryx-shipped.txt": the names of the files that the host's distribution lays out beside
// the host program (one a line), written by its install step.
inline constexpr const char* kShippedList = "bin/win64/TlPryx-shipped.txt";
// The names in the folder's kShippedList (none when it has none), at most kMaxShippedFiles; a list larger
// than any distribution's is not read.
std::vector<std::string> ShippedNames(const std::string& folder);
inline constexpr size_t kMaxShippedFiles = 4096;
// The host folder's own files, which no package may replace or delete whatever the package list says,
// by real path (ResolveTargetInside): the host program, the libraries it loads (HostProgramModules), the
// files its distribution ships beside it (kShippedList) and that list, the package list and its lock
// file; each with why it is the host's ("it is the host program").
std::map<std::string, std::string> HostOwnFiles(const std::string& folder);
// True for a folder holding the host program; throws -999 "Path not found: " when nothing is there.
bool TlZykUtil_IsHostFolder(const std::string& path);
// A Destination of the host folder `folder` (backslashes read as separators), refused with `origin`
// unless it stays inside the folder and the system takes the whole path (HostPath).
std::string CheckedHostDestination(const std::string& folder, const std::string& destination, const char* origin);
// `folder`/`relative`, refused with `origin`, naming the path and the limit, where it is longer than the
// system takes (on Windows in the long form, past 260 characters): judged with the rest of a package
// before its first file goes, never cut to a buffer.
std::string HostPath(const std::string& folder, const std::string& relative, const char* origin);

} // namespace TlZykUtil
