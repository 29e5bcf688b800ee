#include <zApi/zProgram.h>

#include <cstdlib>

namespace zApi {

// POSIX systems pass the arguments as the bytes given, libraries are searched as the loader is told,
// and a terminal takes UTF-8 bytes.
std::vector<std::string> StartProgram(int argc, char** argv) {
  return argc > 0 && argv ? std::vector<std::string>(argv, argv + argc) : std::vector<std::string>();
}

std::string EnvironmentText(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  return value ? std::string(value) : std::string();
}

} // namespace zApi
