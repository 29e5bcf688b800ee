// Windows: GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW of the root block ("\"),
// the fixed file information, as the host's installer and the shell read it.
#include "ProgramVersion.h"

#include <climits>
#include <vector>
#include <windows.h>

namespace TlZykUtil {

std::optional<std::array<uint16_t, 4>> ProgramFileVersion(const std::string& nativePath) {
  // Empty paths are refused, and the length must fit the int that MultiByteToWideChar takes.
  if (nativePath.empty() || nativePath.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(nativePath.size());
  // A first call with no buffer measures the UTF-16 length; MB_ERR_INVALID_CHARS makes malformed
  // UTF-8 fail with 0 instead of being replaced.
  const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, nativePath.data(), length, nullptr, 0);
  if (wideLength <= 0) return std::nullopt;
  // The explicit input length means no terminator is counted; std::wstring supplies one for
  // c_str().
  std::wstring path(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, nativePath.data(), length, path.data(), wideLength);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  // The root block "\" yields VS_FIXEDFILEINFO; its size and signature are checked before any
  // field is read.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
      infoSize < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD)
    return std::nullopt;
  // Each 32-bit half splits into two 16-bit parts, high word first: an MS value of 0x00020005
  // gives 2 then 5.
  return std::array<uint16_t, 4>{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                                 HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

} // namespace TlZykUtil
