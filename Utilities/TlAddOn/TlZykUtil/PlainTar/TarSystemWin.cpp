// Windows: the narrow argument vector holds the ANSI code page's text, which cannot name every file,
// so the arguments come from the wide command line and files are opened by their wide names.
#include "TarSystem.h"

#include <cerrno>
#include <cstdio>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <windows.h>

#include <shellapi.h>
#include <zApi/zWinText.h>

namespace PlainTar::System {
namespace {

struct LocalFreeArgs {
  void operator()(wchar_t** p) const { LocalFree(p); }
};

} // namespace

std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreeArgs> args(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> out;
  if (!args) return out;
  for (int i = 1; i < count; ++i) out.push_back(zApi::win::Utf8(args.get()[i]));
  return out;
}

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
  return ::_wchdir(wide.c_str());
}

void PrepareOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace PlainTar::System
