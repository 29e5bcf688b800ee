// Platform paths are Windows paths here: a drive-letter path ("C:/TlTools/ProfileSort") is used as it
// stands, and '\' and '/' both separate.
#include "../NativePath.h"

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

} // namespace zapi
