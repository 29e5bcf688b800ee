// Paths between the programs' texts and the system. Inside the programs a path is UTF-8 text; the
// system takes it as bytes (POSIX) or as UTF-16 (Windows). These two functions are the one place where
// a path crosses: std::filesystem::path made from a narrow string reads it in Windows's ANSI code page,
// which cannot name most files, and path::string() answers in that code page too.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace zApi {

// The system's path for UTF-8 text. Throws std::filesystem::filesystem_error for text that is not
// UTF-8 where the system needs UTF-16.
inline std::filesystem::path SystemPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A system path as UTF-8 text, its separators as the system wrote them.
inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

} // namespace zApi
