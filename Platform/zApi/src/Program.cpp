#include <zApi/zProgram.h>

namespace zApi {

// POSIX systems pass the arguments as the bytes given, libraries are searched as the loader is told,
// and a terminal takes UTF-8 bytes.
std::vector<std::string> StartProgram(int argc, char** argv) {
  return argc > 0 && argv ? std::vector<std::string>(argv, argv + argc) : std::vector<std::string>();
}

} // namespace zApi
