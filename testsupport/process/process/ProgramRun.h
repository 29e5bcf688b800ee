// Runs a program the way a user's shell would, minus the shell: for tests that drive built programs.
#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZykTest {

struct ProgramRun {
  int exitCode = -1; // 128 + the signal number for a program ended by a signal
  std::string out;
  std::string err;
  bool timedOut = false; // ended by the caller's bound (exitCode -1)
};

// A start the system refused: what() holds the program and the system's words and number, `code` the
// number (errno, or the Windows error code).
class StartRefused : public std::runtime_error {
public:
  StartRefused(const std::string& what, unsigned long error) : std::runtime_error(what), code(error) {}
  const unsigned long code;
};

// `args` without the program itself; `env` replaces or adds variables of this process's environment;
// an empty `workingFolder` keeps this process's. Throws StartRefused when the system refuses to start
// the program, std::runtime_error when it cannot be waited for. A test that fails after a run shows
// what the program said (RunReport.h).
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {},
                      const std::filesystem::path& workingFolder = {});

#ifdef _WIN32
// RunProgram in a window station of its own that has no visible display, as a service's, without
// extra environment: the program is ended once `bound` has passed, so that one waiting for a click on a
// window nobody can see fails its test instead of hanging it.
ProgramRun RunProgramUnseen(const std::filesystem::path& program, const std::vector<std::string>& args,
                            std::chrono::seconds bound);
#endif

// Letters of several scripts that every temporary folder's name carries, so that every test that touches
// files proves names outside ASCII too (no ANSI code page of Windows holds them all).
inline constexpr const char* kScripts = " Pr\u00fcfung \u0394\u03bf\u03ba\u03b9\u03bc\u03ae \u6e2c\u5b9a";

// A new, empty folder under the temporary folder ("<tag>", kScripts, "-" and a random suffix); the caller
// removes it.
std::filesystem::path MakeTempFolder(const std::string& tag);

} // namespace ZykTest
