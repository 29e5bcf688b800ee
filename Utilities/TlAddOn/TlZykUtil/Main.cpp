/*
 * Converts the platform's arguments to strings and passes TlZykUtil_Main a null-terminated argv
 * that points into them.
 */
#include <string>
#include <vector>
#include <zApi/zProgram.h>

#include "CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = zApi::StartProgram(argc, argv);
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return TlZykUtil::TlZykUtil_Main(static_cast<int>(args.size()), pointers.data());
}
