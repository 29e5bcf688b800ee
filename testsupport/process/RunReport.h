// The runs of the current test, shown under its first failure after them: a test that finds a program
// failed can be read from CI's log alone, whatever its assertion prints.
#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <process/ProgramRun.h>

namespace ZykTest {

struct RunRecord {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::filesystem::path workingFolder;
  std::chrono::steady_clock::duration took{};
  ProgramRun run;
  std::string refused; // why the system did not start it; empty for a run
};

// Keeps a run for the report. Safe from any thread.
void RecordRun(RunRecord record);

// The report of the runs kept since the last one, oldest first; empty when none were kept.
std::string TakeRunReport();

} // namespace ZykTest
