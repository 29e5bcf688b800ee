/*
 * Turns paths that may carry a drive letter into paths of this machine: DrivePrefixLength spots
 * "C:" followed by a separator or the end, DriveRoot picks the folder the letters live under, and
 * NativePath joins the two with the letter in upper case. Backslashes in the caller's text become
 * slashes.
 */
#include "NativePath.h"

#include <zApi/zSystemPath.h>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace zapi {

std::size_t DrivePrefixLength(std::string_view path) noexcept {
  if (path.size() < 2 || path[1] != ':') return 0;
  const char letter = path[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return 0;
  // "C:" and "c:/x" give 2; "C:x" gives 0 and is taken as a plain name.
  return (path.size() == 2 || IsSeparator(path[2])) ? 2 : 0;
}

zStatus DriveRoot(std::string& root) {
  const char* configured = std::getenv("ZAPI_DRIVE_ROOT");
  if (configured && *configured) {
    root = configured;
  } else {
    // Without ZAPI_DRIVE_ROOT the drives live in a per-user folder, so that users never share files
    // through a world-writable place such as /tmp.
    const char* home = std::getenv("HOME");
    std::string homeText;
    if (home && *home) {
      homeText = home;
    } else {
      std::vector<char> buffer(16384);
      passwd entry{};
      passwd* found = nullptr;
      if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
          !found->pw_dir || !*found->pw_dir)
        return zERROR_UNAVAILABLE;
      homeText = found->pw_dir;
    }
    root = homeText + "/.zapi-drives";
  }
  while (root.size() > 1 && IsSeparator(root.back())) root.pop_back();
  return zOK;
}

zStatus NativePath(const char* path, std::string& out) {
  if (!path) return zERROR_PARAMETER;
  const std::string_view text(path);
  const std::size_t drive = DrivePrefixLength(text);
  std::size_t platformPart = 0; // where the text taken from `path` begins in `out`
  if (drive > 0) {
    if (zStatus status = DriveRoot(out); status != zOK) return status;
    // A root of "/" gives "/C", not "//C".
    if (out != "/") out += '/';
    const char letter = text[0];
    out += (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    platformPart = out.size();
    out += text.substr(drive);
  } else {
    out = text;
  }
  // Only the caller's text is converted, never the configured root: "c:\work" under "/r" becomes
  // "/r/C/work".
  for (std::size_t i = platformPart; i < out.size(); ++i) {
    if (out[i] == '\\') out[i] = '/';
  }
  return zOK;
}

zStatus CurrentFolder(std::string& out) {
  std::vector<char> cwd(4096);
  // ERANGE means the buffer was too small: it doubles and tries again; any other failure answers
  // zERROR_IO.
  while (!getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE) return zERROR_IO;
    cwd.resize(cwd.size() * 2);
  }
  out = cwd.data();
  return zOK;
}

} // namespace zapi

namespace zApi {

// The system takes a path's bytes as they are.
std::string NarrowSystemPath(std::string_view utf8) { return std::string(utf8); }

std::string DeviceComponent(std::string_view) { return {}; }

std::string PathAlteration(std::string_view) { return {}; }

bool SetHidden(std::string_view, bool) { return true; }

} // namespace zApi
