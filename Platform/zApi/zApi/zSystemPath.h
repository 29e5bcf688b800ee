// Paths between the programs' texts and the system. Inside the programs a path is UTF-8 text; the
// system takes it as bytes (POSIX) or as UTF-16 (Windows). These two functions are the one place where
// a path crosses: std::filesystem::path made from a narrow string reads it in Windows's ANSI code page,
// which cannot name most files, and path::string() answers in that code page too.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include <zApi/zDefs.h>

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

// The path for a library that opens files by narrow names only (with fopen): the same bytes on POSIX
// systems; on Windows the name in the ANSI code page where that holds every character, else the short
// (8.3) name of the part that exists, the rest in the code page. Empty when neither spells it, as for a
// folder with no short name whose name the code page cannot hold.
zAPI std::string NarrowSystemPath(std::string_view utf8);

} // namespace zApi
