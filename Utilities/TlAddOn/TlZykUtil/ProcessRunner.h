// Starting a program with an argument vector (never through a shell) and waiting for it.
#pragma once
#include <string>
#include <vector>

namespace TlZykUtil {

struct ProcessResult {
  bool started = false;
  int status = -1; // exit status; 128 + signal number for a program ended by a signal
};

// Runs `program` (a path, or a bare name looked up in PATH) with `args` (args[0] included); its
// standard output is discarded, its error stream is the caller's.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

} // namespace TlZykUtil
