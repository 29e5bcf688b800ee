// Platform paths are Windows paths here: a drive-letter path ("C:/TlTools/ProfileSort") is used as it
// stands, and '\' and '/' both separate.
#include "../NativePath.h"

#include <windows.h>

#include "WinText.h"

namespace zapi {

std::size_t DrivePrefixLength(std::string_view path) noexcept {
  if (path.size() < 2 || path[1] != ':') return 0;
  const char letter = path[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return 0;
  return (path.size() == 2 || IsSeparator(path[2])) ? 2 : 0;
}

zStatus NativePath(const char* path, std::string& out) {
  if (!path) return zERROR_PARAMETER;
  out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return zOK;
}

// Through the wide API, as the narrow one answers in the code page rather than UTF-8.
zStatus CurrentFolder(std::string& out) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return zERROR_IO;
    if (length < buffer.size()) {
      out = win::Utf8(std::wstring_view(buffer.data(), length));
      if (out.empty()) return zERROR_IO;
      for (char& c : out) {
        if (c == '\\') c = '/';
      }
      return zOK;
    }
    buffer.resize(length); // the needed size, its terminating zero included
  }
}

} // namespace zapi
