#include "Output.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace TlZykUtil {

void Out(std::string_view line) { std::cout << line << std::endl; }
void Err(std::string_view line) { std::cerr << line << std::endl; }

std::string Shown(std::string path) {
  constexpr char preferred = static_cast<char>(std::filesystem::path::preferred_separator);
  if constexpr (preferred != '/') std::replace(path.begin(), path.end(), '/', preferred);
  return path;
}

} // namespace TlZykUtil
