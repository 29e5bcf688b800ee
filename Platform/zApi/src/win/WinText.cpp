/*
 * Converts text between UTF-8 and the UTF-16 that Windows calls take, turns Windows error codes
 * into errno values and readable messages, and appends arguments to a command line with the
 * quoting Windows uses to split it. Both converters call the system twice: once to measure and
 * once to fill a buffer of that size. An empty result stands for both empty input and a failed
 * conversion.
 */
#include "WinText.h"

#include <cerrno>
#include <climits>
#include <string>
#include <windows.h>

namespace zApi::win {

std::wstring Wide(std::string_view utf8) {
  // Empty input, a length that does not fit the int the API takes, and invalid UTF-8 all give an
  // empty string. With MB_ERR_INVALID_CHARS, invalid UTF-8 makes the measuring call return 0.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int n = static_cast<int>(utf8.size());
  // A null buffer asks only for the count of UTF-16 units. Because the length is passed, no
  // terminator is counted; for example, the two bytes of "é" give 1.
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, out.data(), size);
  return out;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int n = static_cast<int>(wide.size());
  // Unlike Wide, no error flag is passed.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), size, nullptr, nullptr);
  return out;
}

int ErrnoOf(unsigned long windowsError) noexcept {
  switch (windowsError) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_NAME:
  case ERROR_INVALID_DRIVE:
    return ENOENT;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_ACCESS_DENIED:
    return EACCES;
  case ERROR_SHARING_VIOLATION: // another program holds the file open
  case ERROR_LOCK_VIOLATION:
    return EBUSY;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  case ERROR_NOT_SAME_DEVICE:
    return EXDEV;
  case ERROR_DIR_NOT_EMPTY:
    return ENOTEMPTY;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  // Any code not listed above becomes EIO.
  default:
    return EIO;
  }
}

std::string ErrorText(unsigned long windowsError) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, windowsError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the pointer passed in (hence &text). That buffer is freed with LocalFree.
  std::string words = length > 0 && text ? Utf8(std::wstring_view(text, length)) : std::string();
  if (text) LocalFree(text);
  // The system ends its texts with a full stop and a line end.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  const std::string code = "error " + std::to_string(windowsError);
  // If the message is "W", the result for code 5 is "W (error 5)"; with no message it is just
  // "error 5".
  return words.empty() ? code : words + " (" + code + ")";
}

void AppendArgument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  // An argument with no space, tab, line end or quote goes in bare. An empty argument falls
  // through and is written as "" so that it still counts as an argument.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    line.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    line += arg[i];
  }
  line += L'"';
}

} // namespace zApi::win
