// Starting a program with an argument vector (never through a shell) and waiting for it.
#pragma once
#include <string>
#include <vector>

namespace TlZykUtil {

// The file name ending of programs on this system: "" or ".exe".
extern const char* const kProgramSuffix;

// Runs `program` (a path with its folder; a bare name is never looked up, and fails) with `args` (args[0] included) and waits
// for it; its standard output is discarded, its error stream is the caller's. The exit status, 128 +
// the signal number for a program ended by a signal, or -1 when it could not be started or waited for,
// with `failure` saying why: the system's words and number for a refused start, so that a program
// the system would not start (a file held open, a server that did not answer) is told from a broken
// one (errno ENAMETOOLONG: its path is too long for the system to start it by).
int RunProcess(const std::string& program, const std::vector<std::string>& args, std::string& failure);

} // namespace TlZykUtil
