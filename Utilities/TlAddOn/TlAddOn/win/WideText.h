// UTF-8 (the manager's paths and arguments) to the wide texts of the Windows API.
#pragma once
#include <climits>
#include <string>
#include <windows.h>

namespace TlAddOn::win {

// Empty for empty or invalid UTF-8.
inline std::wstring Wide(const std::string& utf8) {
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int n = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, out.data(), size);
  return out;
}

} // namespace TlAddOn::win
