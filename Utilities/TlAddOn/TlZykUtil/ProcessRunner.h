// Starting a program with an argument vector (never through a shell) and waiting for it.
#pragma once
#include <string>
#include <vector>

namespace TlZykUtil {

// The file name ending of programs on this system: "" or ".exe".
extern const char* const kProgramSuffix;

// What RunProcess answers for a program killed by a signal (POSIX systems); `failure` then says which
// ("killed by signal 25 (File size limit exceeded)").
constexpr int kProcessKilled = -2;

// Runs `program` (a path with its folder; a bare name is never looked up, and fails) with `args` (args[0] included) and waits
// for it; its standard output is discarded, its error stream is the caller's. The exit status;
// kProcessKilled for a program ended by a signal; or -1 when it could not be started or waited for,
// with `failure` saying why: the system's words and number for a refused start, so that a program
// the system would not start (a file held open, a server that did not answer) is told from a broken
// one (errno ENAMETOOLONG: its path is too long for the system to start it by).
int RunProcess(const std::string& program, const std::vector<std::string>& args, std::string& failure);

} // namespace TlZykUtil
