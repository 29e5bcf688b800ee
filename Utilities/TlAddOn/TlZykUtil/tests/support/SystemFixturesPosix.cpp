// The fixtures that differ between systems, for POSIX systems.
#include "ZykFixtures.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace ZykFixtures {

// POSIX folder links need no privilege, a POSIX shell is present, and the name to escape holds
// characters special in XML.
const bool kLinksNeedPrivilege = false;
const bool kHasPosixShell = true;
const char* const kNameToEscape = "Custom & <Co>";

// Writes the script text as the program itself, readable and executable by everyone and writable
// by the owner only.
std::string FakeProgram(const std::string& folder, const std::string& name, const std::string& script) {
  const std::string program = folder + "/" + name;
  WriteFile(program, script);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  return program;
}

// Clears every execute bit, so the file can no longer be started.
void MakeUnstartable(const std::string& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); }

void WriteHostProgram(const std::string& path) { WriteFile(path, HostProgramBytes(1, 2, 3, 4)); }

// Returns false on failure instead of throwing.
bool MakeFolderLink(const std::string& target, const std::string& link) {
  std::error_code ec;
  fs::create_directory_symlink(target, link, ec);
  return !ec;
}

// Removes the path only if it is a symbolic link, so a real folder is never removed.
bool RemoveFolderLink(const std::string& link) {
  std::error_code ec;
  return fs::is_symlink(link, ec) && fs::remove(link, ec);
}

// POSIX has no short names, so the result is always empty.
std::string ShortName(const std::string&) { return {}; }

std::string ConsoleLines(std::string text) { return text; }

} // namespace ZykFixtures
