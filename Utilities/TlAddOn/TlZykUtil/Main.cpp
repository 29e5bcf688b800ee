#include <string>
#include <vector>

#include "CommandLine.h"
#include "ProcessRunner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = TlZykUtil::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return TlZykUtil::TlZykUtil_Main(static_cast<int>(args.size()), pointers.data());
}
