// Platform paths are Windows paths here: a drive-letter path ("C:/TlTools/ProfileSort") is used as it
// stands, and '\' and '/' both separate.
#include "../NativePath.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <optional>
#include <windows.h>
#include <zApi/zSystemPath.h>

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

namespace {

// `wide` in the ANSI code page, when the code page holds every character of it.
std::optional<std::string> InCodePage(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  if (GetACP() == CP_UTF8) return zapi::win::Utf8(wide); // no default character to ask about
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lost);
  if (length <= 0 || lost) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), length, nullptr, &lost) != length ||
      lost)
    return std::nullopt;
  return out;
}

} // namespace

namespace {

bool IsSlash(wchar_t c) { return c == L'/' || c == L'\\'; }

constexpr std::wstring_view kLongPrefix = L"\\\\?\\", kLongUncPrefix = L"\\\\?\\UNC\\";

// The "\\?\" form of an absolute drive or UNC path; any other path as it is.
std::wstring LongForm(const std::wstring& text) {
  if (text.compare(0, kLongPrefix.size(), kLongPrefix) == 0) return text;
  const bool drive = text.size() >= 3 && text[1] == L':' && IsSlash(text[2]) &&
                     ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
  // "\\server\share"; not "\\.\" device paths.
  const bool unc = text.size() > 2 && IsSlash(text[0]) && IsSlash(text[1]) && !IsSlash(text[2]) && text[2] != L'.' &&
                   text[2] != L'?';
  if (!drive && !unc) return text;
  // That form takes "." and ".." as names and '/' as a character: they are resolved here. A share's
  // path is resolved after its "\\", which MinGW's lexically_normal() makes one separator.
  const auto normal = [](std::wstring_view path) {
    return std::filesystem::path(path).lexically_normal().make_preferred().native();
  };
  return unc ? std::wstring(kLongUncPrefix) + normal(std::wstring_view(text).substr(2))
             : std::wstring(kLongPrefix) + normal(text);
}

} // namespace

namespace zApi {

std::string PathText(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  std::u8string utf8;
  if (text.compare(0, kLongUncPrefix.size(), kLongUncPrefix) == 0)
    utf8 = u8"\\\\" + std::filesystem::path(text.substr(kLongUncPrefix.size())).u8string();
  else if (text.compare(0, kLongPrefix.size(), kLongPrefix) == 0)
    utf8 = std::filesystem::path(text.substr(kLongPrefix.size())).u8string();
  else
    utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::filesystem::path LongPath(const std::filesystem::path& path) {
  return path.native().size() >= win::kLongPathFrom ? LongForm(path.native()) : path.native();
}

namespace win {

std::wstring WidePath(std::string_view utf8) { return LongPath(Wide(utf8)).native(); }

std::wstring WithinMaxPath(std::string_view utf8) {
  const std::wstring wide = Wide(utf8);
  if (wide.size() < MAX_PATH) return wide;
  // The long form as the system documents it; the plain one for systems that take only that (Wine).
  std::wstring full = WidePath(utf8);
  DWORD needed = GetShortPathNameW(full.c_str(), nullptr, 0);
  if (needed == 0) {
    full = std::filesystem::path(wide).make_preferred().native();
    needed = GetShortPathNameW(full.c_str(), nullptr, 0);
  }
  if (needed == 0) return {};
  std::wstring shortName(needed, L'\0');
  const DWORD length = GetShortPathNameW(full.c_str(), shortName.data(), needed);
  if (length == 0 || length >= needed) return {};
  shortName.resize(length);
  if (shortName.compare(0, kLongUncPrefix.size(), kLongUncPrefix) == 0)
    shortName.replace(0, kLongUncPrefix.size(), L"\\\\");
  else if (shortName.compare(0, kLongPrefix.size(), kLongPrefix) == 0)
    shortName.erase(0, kLongPrefix.size());
  return shortName.size() < MAX_PATH ? shortName : std::wstring();
}

} // namespace win

std::string DeviceComponent(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (const std::string_view name = path.substr(start, end - start); IsReservedDeviceName(name))
      return std::string(name);
    start = end + 1;
  }
  return {};
}

std::string PathAlteration(std::string_view path) {
  // A "\\?\" or "\\.\" before the path and its drive ("C:") are not names.
  std::size_t start = 0;
  if (path.size() >= 4 && zapi::IsSeparator(path[0]) && zapi::IsSeparator(path[1]) &&
      (path[2] == '?' || path[2] == '.') && zapi::IsSeparator(path[3]))
    start = 4;
  if (path.size() >= start + 2 && path[start + 1] == ':' &&
      ((path[start] >= 'A' && path[start] <= 'Z') || (path[start] >= 'a' && path[start] <= 'z')))
    start += 2;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == "." || name == "..") continue;
    std::string quoted(1, '\'');
    quoted.append(name).push_back('\'');
    if (name.find(':') != std::string_view::npos)
      return quoted + " holds a ':', which this system reads as a data stream of a file";
    if (name.back() == '.') return quoted + " ends in a dot, which this system drops from names";
    if (name.back() == ' ') return quoted + " ends in a space, which this system drops from names";
  }
  return {};
}

bool SetHidden(std::string_view utf8, bool hidden) {
  const std::wstring wide = zapi::win::WidePath(utf8);
  if (wide.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD wanted = hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
  return wanted == attributes || SetFileAttributesW(wide.c_str(), wanted) != 0;
}

std::string NarrowSystemPath(std::string_view utf8) {
  const std::wstring wide = zapi::win::Wide(utf8);
  if (wide.empty()) return {};
  if (auto narrow = InCodePage(wide)) return *narrow;
  // The short name of the longest leading part that exists; what follows must fit the code page.
  std::wstring head = wide, tail;
  for (;;) {
    const DWORD needed = GetShortPathNameW(head.c_str(), nullptr, 0);
    if (needed > 0) {
      std::wstring shortName(needed, L'\0');
      const DWORD length = GetShortPathNameW(head.c_str(), shortName.data(), needed);
      if (length == 0 || length >= needed) return {};
      shortName.resize(length);
      return InCodePage(shortName + tail).value_or(std::string());
    }
    std::size_t cut = head.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) return {};
    if (cut == 2 && head[1] == L':') {
      if (head.size() == 3) return {};
      ++cut; // "C:" alone is the drive's current folder: the root keeps its separator
    }
    tail.insert(0, head, cut, std::wstring::npos);
    head.resize(cut);
  }
}

} // namespace zApi
