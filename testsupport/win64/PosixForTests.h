// Test programs set up their fixtures with a few POSIX calls (environment variables, temporary
// folders); the Windows build of the tests gets them from the C runtime here, included before every
// test source, so that the tests themselves stay the same on every target.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <filesystem>
#include <process.h>
#include <string>

// Values are UTF-8, as the programs read them (zApi::EnvironmentText): set through the wide API, since
// the narrow one takes the ANSI code page.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name)) return 0;
  const auto wide = [](const char* text) {
    return std::filesystem::path(std::u8string(text, text + std::strlen(text))).wstring();
  };
  return _wputenv_s(wide(name).c_str(), wide(value).c_str()) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

// "...XXXXXX": the X's replaced until a new folder can be made.
inline char* mkdtemp(char* pattern) {
  const size_t length = std::strlen(pattern);
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned value = static_cast<unsigned>(_getpid()) * 7919u + ++counter * 104729u;
    for (size_t i = length - 6; i < length; ++i, value /= 36)
      pattern[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif
