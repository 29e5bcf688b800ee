// Runs a job: its steps in order, each through a ToolRunner, inputs from their sources (a later step
// may take an earlier step's recorded outputs). Each output is written into the output folder (one
// subfolder per step) as it arrives and then let go, unless a later step takes it; the folder appears
// as a whole when the job ends.
#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "InputSource.h"
#include "JobFile.h"
#include "OutputWriter.h"
#include "Progress.h"

namespace TlPryx {

struct RunOptions {
  std::filesystem::path outDir;     // empty: "<job dir>/out/<job name>"
  std::filesystem::path libraryDir; // where bare tool library names are found
  std::ostream* progress = nullptr; // tool log lines and notices, and what `display` shows
  ProgressDisplay display = ProgressDisplay::Lines;
  bool keepRecords = false; // every output in JobResult::records, not only those a later step takes
};

struct StepResult {
  std::string name;
  std::string toolType;
  size_t inputSets = 0;
  uint64_t fileCount = 0;           // files written, named in the run manifest (not kept here)
  std::vector<std::string> skipped; // messages without a writer
  OutputCounts outputs;             // written, by kind
  double seconds = 0;               // from Start until every output is written
  double toolSeconds = 0;           // inside the tool
  double writeSeconds = 0;          // writing the outputs
  double inputWaitSeconds = 0;      // waiting for input sets to be read
};

struct JobResult {
  std::filesystem::path outDir;
  std::vector<StepResult> steps;
  // Every step's declared outputs, and the messages a later step takes (all with `keepRecords`).
  std::vector<StepRecord> records;
  // What is left of the earlier outputs that the run replaced, when they could not all be removed.
  std::filesystem::path leftover;
};

JobResult RunJob(const JobSpec& job, const RunOptions& options);

// A tool library named by a job: a path (with a '/', or a '\\' on Windows) is taken from the job's
// folder; a bare name ("ZykAppTestTool", or its file name "libZykAppTestTool.so", "ZykAppTestTool.dll")
// is looked up in `libraryDir`.
std::filesystem::path ResolveToolLibrary(const std::string& tool, const std::filesystem::path& jobDir,
                                         const std::filesystem::path& libraryDir);

} // namespace TlPryx
