// Runs a job: its steps in order, each through a ToolRunner, inputs from their sources (a later step
// may take an earlier step's recorded outputs), then the outputs into the output folder, one
// subfolder per step, written as a whole at the end.
#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "InputSource.h"
#include "JobFile.h"

namespace TlPryx {

struct RunOptions {
  std::filesystem::path outDir;     // empty: "<job dir>/out/<job name>"
  std::filesystem::path libraryDir; // where bare tool library names are found
  std::ostream* progress = nullptr; // one line per input set, tool log lines
};

struct StepResult {
  std::string name;
  std::string toolType;
  size_t inputSets = 0;
  std::vector<std::string> files;   // relative to the output folder
  std::vector<std::string> skipped; // messages without a writer
};

struct JobResult {
  std::filesystem::path outDir;
  std::vector<StepResult> steps;
  std::vector<StepRecord> records; // every step's declared outputs and recorded messages
};

JobResult RunJob(const JobSpec& job, const RunOptions& options);

// A tool library named by a job: a path (with a '/') is taken from the job's folder; a bare name
// ("ZykAppTestTool" or "libZykAppTestTool.so") is looked up in `libraryDir`.
std::filesystem::path ResolveToolLibrary(const std::string& tool, const std::filesystem::path& jobDir,
                                         const std::filesystem::path& libraryDir);

} // namespace TlPryx
