/*
 * Writes progress and failure lines, puts an exception's reason ahead of its origin, and shows
 * paths with the platform's separator.
 */
#include "Output.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace TlZykUtil {

void Out(std::string_view line) { std::cout << line << std::endl; }
void Err(std::string_view line) { std::cerr << line << std::endl; }

std::string ReasonFirst(const Tl::Exception& e) {
  const std::string what = e.what();
  const std::string& text = e.Text();
  // what() is "<origin> failed with status N (<file>:<line>): <text>".
  if (text.empty() || what.size() < text.size() + 2 || what.compare(what.size() - text.size(), text.size(), text) != 0)
    return what;
  return text + " (" + what.substr(0, what.size() - text.size() - 2) + ")";
}

std::string Shown(std::string path) {
  constexpr char preferred = static_cast<char>(std::filesystem::path::preferred_separator);
  // Where the preferred separator is already '/', the path comes back unchanged.
  if constexpr (preferred != '/') std::replace(path.begin(), path.end(), '/', preferred);
  return path;
}

} // namespace TlZykUtil
