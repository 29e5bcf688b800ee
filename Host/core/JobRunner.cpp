#include "JobRunner.h"

#include <algorithm>
#include <set>

#include "AtomicFile.h"
#include "HostError.h"
#include "OutputFolder.h"
#include "OutputWriter.h"
#include "PluginLoader.h"
#include "ToolRunner.h"

namespace fs = std::filesystem;

namespace TlPryx {
namespace {

// Adds the step's name to a failure, keeping a tool failure's status.
[[noreturn]] void RethrowInStep(const std::string& step) {
  const std::string prefix = "step " + Quoted(step) + ": ";
  try {
    throw;
  } catch (const ToolError& e) {
    throw ToolError(prefix + e.what(), e.Status());
  } catch (const std::exception& e) {
    throw HostError(prefix + e.what());
  }
}

struct StepSources {
  std::vector<std::string> ids;
  std::vector<std::unique_ptr<InputSource>> sources;
  int64_t generated = 0; // input sets without messages still to run, for a tool that takes no input
};

StepSources MakeSources(const StepSpec& step, const ToolRunner& runner, const JobSpec& job,
                        const std::vector<StepRecord>& earlier) {
  StepSources made;
  std::set<std::string> given;
  for (const InputSpec& input : step.inputs) {
    if (!runner.FindInput(input.inputId)) throw HostError("the tool has no input " + Quoted(input.inputId));
    SourceContext context{job.dir, &earlier, nullptr, "input " + Quoted(input.inputId)};
    made.ids.push_back(input.inputId);
    made.sources.push_back(MakeInputSource(input.kind, input.spec, context));
    given.insert(input.inputId);
  }
  for (const auto& input : runner.Inputs())
    if (input.IsEnabled() && !input.IsOptional() && !given.count(input.Id()))
      throw HostError("input " + Quoted(input.Id()) + " has no source");
  const bool anyInput = std::any_of(runner.Inputs().begin(), runner.Inputs().end(),
                                    [](const TlPipe::Tools::ToolInputInfo& input) { return input.IsEnabled(); });
  if (step.inputSets >= 0 && anyInput) throw HostError("\"inputSets\" is for a tool that takes no input");
  if (!anyInput && made.sources.empty()) made.generated = step.inputSets >= 0 ? step.inputSets : 1;
  return made;
}

// The next input set from every source; false when all are done. Sources that disagree on the number
// of input sets are a fault of the job.
bool NextInputSet(StepSources& sources, std::vector<TlPipe::Tools::MessageInput>& set, size_t setIndex) {
  set.clear();
  if (sources.sources.empty()) {
    if (sources.generated == 0) return false;
    --sources.generated;
    return true;
  }
  size_t ended = 0;
  for (size_t i = 0; i < sources.sources.size(); ++i) {
    TlPipe::Tools::MessageInput input{sources.ids[i], {}};
    if (sources.sources[i]->Next(input.messages)) set.push_back(std::move(input));
    else ++ended;
  }
  if (ended != 0 && ended != sources.sources.size())
    throw HostError("the input sources give different numbers of input sets (some ended after " +
                    std::to_string(setIndex) + ")");
  return !sources.sources.empty() && ended == 0;
}

StepResult RunStep(const StepSpec& step, const JobSpec& job, const RunOptions& options, OutputFolder& folder,
                   std::vector<StepRecord>& records) {
  StepResult result;
  result.name = step.name;
  const auto library = PluginLibrary::Load(ResolveToolLibrary(step.tool, job.dir, options.libraryDir));
  const auto& info = library->Tool();
  result.toolType = info.Type();

  ToolRunner runner(library->CreateTool(info), RunnerOptions{step.name, options.progress});
  runner.Init();
  runner.SetParams(step.params);
  StepSources sources = MakeSources(step, runner, job, records);

  runner.Start();
  std::vector<TlPipe::Tools::MessageInput> set;
  while (NextInputSet(sources, set, result.inputSets)) {
    const size_t before = runner.Recorded().size();
    runner.ProcessInputSet(std::move(set));
    ++result.inputSets;
    if (options.progress)
      *options.progress << "tlpryx: " << step.name << ": input set " << result.inputSets << " done, "
                        << runner.Recorded().size() - before << " outputs" << std::endl;
  }
  runner.Stop();

  const fs::path stepFolder = folder.Staging() / step.name;
  fs::create_directory(stepFolder);
  const WrittenOutputs written = WriteStepOutputs(stepFolder, runner.Recorded());
  for (const auto& file : written.files) result.files.push_back((fs::path(step.name) / file).string());
  result.skipped = written.skipped;
  if (options.progress)
    for (const std::string& line : written.skipped)
      *options.progress << "tlpryx: " << step.name << ": not written (no writer for the kind): " << line << std::endl;
  records.push_back(StepRecord{step.name, runner.Outputs(), runner.Recorded()});
  return result;
}

std::string Manifest(const JobSpec& job, const std::vector<StepResult>& steps) {
  Json list = Json::array();
  for (const StepResult& step : steps)
    list.push_back({{"name", step.name}, {"tool", step.toolType}, {"inputSets", step.inputSets}, {"files", step.files}});
  return Json{{"job", job.name}, {"steps", list}}.dump(2) + "\n";
}

} // namespace

fs::path ResolveToolLibrary(const std::string& tool, const fs::path& jobDir, const fs::path& libraryDir) {
  if (tool.find('/') != std::string::npos) {
    const fs::path path(tool);
    return path.is_relative() ? jobDir / path : path;
  }
  if (!IsSafeName(tool)) throw HostError(Quoted(tool) + " is not a tool library name");
  const bool hasSuffix = tool.size() > 3 && tool.compare(tool.size() - 3, 3, ".so") == 0;
  const fs::path file = libraryDir / (hasSuffix ? tool : "lib" + tool + ".so");
  std::error_code error;
  if (!fs::is_regular_file(file, error))
    throw HostError("no tool library " + Quoted(tool) + " in " + Quoted(libraryDir.string()) + " (looked for " +
                    Quoted(file.filename().string()) + ")");
  return file;
}

JobResult RunJob(const JobSpec& job, const RunOptions& options) {
  JobResult result;
  OutputFolder folder(options.outDir.empty() ? job.dir / "out" / job.name : options.outDir);
  for (const StepSpec& step : job.steps) {
    try {
      result.steps.push_back(RunStep(step, job, options, folder, result.records));
    } catch (const std::exception&) {
      RethrowInStep(step.name);
    }
  }
  WriteFileAtomic(folder.Staging() / kRunManifestName, Manifest(job, result.steps));
  folder.Commit();
  result.outDir = folder.Target();
  return result;
}

} // namespace TlPryx
