// Windows: files are opened by their wide names (the arguments come as UTF-8 from zApi::StartProgram).
#include "TarSystem.h"

#include <cerrno>
#include <cstdio>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <windows.h>

#include <zApi/zWinText.h>

namespace PlainTar::System {

int OpenArchive(const std::string& path) {
  const std::wstring wide = zApi::win::Wide(path);
  if (wide.empty()) {
    errno = ENOENT;
    return -1;
  }
  return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int CloseArchive(int fd) { return ::_close(fd); }

int EnterFolder(const std::string& path) {
  const std::wstring wide = zApi::win::Wide(path);
  if (wide.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (::_wchdir(wide.c_str()) == 0) return 0;
  const int error = errno;
  // The current folder stops at 260 characters where the system keeps to MAX_PATH: its short name.
  const std::wstring within = zApi::win::WithinMaxPath(path);
  if (!within.empty() && within != wide && ::_wchdir(within.c_str()) == 0) return 0;
  errno = error;
  return -1;
}

void PrepareOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace PlainTar::System
