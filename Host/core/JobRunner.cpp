#include "JobRunner.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include <Tl/Exception.h>
#include <TlCommon/IActionTarget.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>

#include "AtomicFile.h"
#include "BackgroundWriter.h"
#include "HostError.h"
#include "InputPrefetch.h"
#include "OutputFolder.h"
#include "OutputWriter.h"
#include "ParamStore.h"
#include "PluginLoader.h"
#include "RunFileList.h"
#include "ToolRunner.h"
#include "os/HostOs.h"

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
                        const std::vector<StepRecord>& earlier, const std::function<void(const std::string&)>& notice) {
  StepSources made;
  std::set<std::string> given;
  for (const InputSpec& input : step.inputs) {
    if (!runner.FindInput(input.inputId)) throw HostError("the tool has no input " + Quoted(input.inputId));
    SourceContext context{job.dir, &earlier, nullptr, "input " + Quoted(input.inputId), notice};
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
// of input sets are a fault of the job. The messages `set` holds (a set given back) are offered to the
// sources to refill.
bool NextInputSet(StepSources& sources, std::vector<TlPipe::Tools::MessageInput>& set, size_t setIndex) {
  if (sources.sources.empty()) {
    set.clear();
    if (sources.generated == 0) return false;
    --sources.generated;
    return true;
  }
  set.resize(sources.sources.size());
  size_t ended = 0;
  for (size_t i = 0; i < sources.sources.size(); ++i) {
    TlPipe::Tools::MessageInput& input = set[i];
    if (input.name != sources.ids[i]) input.name = sources.ids[i];
    if (!sources.sources[i]->Next(input.messages)) ++ended;
  }
  if (ended != 0 && ended != sources.sources.size())
    throw HostError("the input sources give different numbers of input sets (some ended after " +
                    std::to_string(setIndex) + ")");
  if (ended == 0) return true;
  set.clear();
  return false;
}

// The share of the input read, by the source that is furthest behind; negative when none can tell.
double ShareRead(const StepSources& sources, size_t setsDone) {
  if (sources.sources.empty()) {
    const double total = static_cast<double>(setsDone) + static_cast<double>(sources.generated);
    return total == 0 ? 1.0 : static_cast<double>(setsDone) / total;
  }
  double least = -1;
  for (const auto& source : sources.sources) {
    const double share = source->ShareRead();
    if (share >= 0 && (least < 0 || share < least)) least = share;
  }
  return least;
}

// The outputs of step `index` that a later step takes ({"from": "step/output"}); a route that names
// no such step or output is refused when its step makes its sources.
std::set<std::string> RoutedOutputs(const JobSpec& job, size_t index) {
  std::set<std::string> routed;
  const std::string prefix = job.steps[index].name + "/";
  for (size_t later = index + 1; later < job.steps.size(); ++later)
    for (const InputSpec& input : job.steps[later].inputs) {
      if (input.kind != "step" || !input.spec.is_object()) continue;
      const auto from = input.spec.find("from");
      if (from == input.spec.end() || !from->is_string()) continue;
      const std::string route = from->get<std::string>();
      if (route.compare(0, prefix.size(), prefix) == 0) routed.insert(route.substr(prefix.size()));
    }
  return routed;
}

// A tool's action as the host invokes it: its parameters from the tool, set by key path, then the
// action itself. A tool failure keeps its status.
void InvokeToolAction(ToolRunner& runner, const ActionSpec& spec) {
  const std::string name = Quoted(spec.action);
  TlCommon::IActionTarget* target = runner.Tool().ActionTarget();
  try {
    if (target == nullptr || !target->IsActionEnabled(spec.action)) throw HostError("the tool has no action " + name);
    std::shared_ptr<Tl::Params::Group> params = target->GetActionParams(spec.action, runner.Params());
    if (!spec.params.empty()) {
      if (!params) throw HostError("the action " + name + " takes no parameters");
      const ParamStore store(*params);
      for (const auto& [path, value] : spec.params) store.Apply(path, value);
    }
    const Tl::Params::Group none;
    target->InvokeAction(spec.action, params ? *params : none);
  } catch (const HostError&) {
    throw;
  } catch (const Tl::Exception& e) {
    throw ToolError("the action " + name + " failed: " + (e.Text().empty() ? std::string(e.what()) : e.Text()),
                    e.Status());
  } catch (const std::exception& e) {
    throw ToolError("the action " + name + " failed: " + e.what(), 0);
  }
}

// Values as the tool takes them: a relative folder (a member the tool's tree marks as one) from the
// job's folder, as the job's input files are.
std::vector<std::pair<std::string, Json>> FromJobFolder(const ToolRunner& runner,
                                                        const std::vector<std::pair<std::string, Json>>& values,
                                                        const fs::path& jobDir) {
  std::vector<std::pair<std::string, Json>> taken = values;
  const ParamStore store(runner.Params());
  for (auto& [path, value] : taken) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) continue;
    const auto& paths = store.Paths();
    if (std::find(paths.begin(), paths.end(), path) == paths.end() || !store.Find(path).FolderPath()) continue;
    const std::string& text = value.get_ref<const std::string&>();
    if (zPath_IsAbsolute(text.c_str())) continue; // drive-letter paths included
    fs::path folder = (jobDir / zApi::SystemPath(text)).lexically_normal();
    if (folder.filename().empty() && folder.has_relative_path()) folder = folder.parent_path(); // "dir/." -> "dir"
    value = zApi::PathText(folder);
  }
  return taken;
}

// The step's actions due once `done` input sets have run, in the job's order.
void RunActions(const StepSpec& step, const fs::path& jobDir, ToolRunner& runner, size_t done) {
  for (const ActionSpec& action : step.actions) {
    if (static_cast<uint64_t>(action.after) != done) continue;
    if (action.action.empty()) runner.SetParams(FromJobFolder(runner, action.params, jobDir));
    else InvokeToolAction(runner, action);
  }
}

// What the job can change when a tool fails an input set for a reason its own message leaves out.
std::string ExecuteHint(const std::string& toolType, int status, Tl::Params::Group& params) {
  if (toolType == "SurfaceDataLoad" && status == zERROR_UNSUPPORTED) {
    const ParamStore store(params);
    if (store.Holds("LocalMode", true) && !store.Holds("LoadFileLocal/AutoLoad", true))
      return "no local file was loaded: in local mode a file is loaded on each input set only with "
             "'LoadFileLocal/AutoLoad' true (without it, only a Load in a parameter change, "
             "'LoadFileLocal/OperationLocal' = \"Load\", loads one)";
  }
  return {};
}

// The input sets for which the tool reported an error (a user error it logged), and why.
class SetErrors {
public:
  void Note(size_t set, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    if (sets_.empty()) first_ = lines.front();
    sets_.push_back(set);
  }
  // A failure naming the first set and its reason, and how many others there are.
  void ThrowIfAny() const {
    if (sets_.empty()) return;
    std::string text = "the tool reported an error for input set " + std::to_string(sets_.front()) + ": " +
                       Excerpt(first_, 400);
    if (sets_.size() > 1) {
      text += " (and for " + std::to_string(sets_.size() - 1) + " more: input set";
      for (size_t i = 1; i < sets_.size() && i <= 8; ++i) text += (i == 1 ? " " : ", ") + std::to_string(sets_[i]);
      text += sets_.size() > 9 ? ", ...)" : ")";
    }
    throw HostError(text + "; the run's outputs are not published, and an earlier output folder stays as it was");
  }

private:
  std::vector<size_t> sets_;
  std::string first_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

StepResult RunStep(size_t index, const JobSpec& job, const RunOptions& options, OutputFolder& folder,
                   RunFileList& list, std::vector<StepRecord>& records, ProgressMeter& meter) {
  const StepSpec& step = job.steps[index];
  StepResult result;
  result.name = step.name;
  const auto library = PluginLibrary::Load(ResolveToolLibrary(step.tool, job.dir, options.libraryDir));
  const auto& info = library->Tool();
  result.toolType = info.Type();

  ToolRunner runner(library->CreateTool(info), RunnerOptions{step.name, options.progress ? &meter.LineStream() : nullptr});
  runner.Init();
  runner.SetParams(FromJobFolder(runner, step.params, job.dir));
  StepSources sources = MakeSources(step, runner, job, records,
                                    [&meter, &step](const std::string& line) { meter.Line("tlpryx: " + step.name + ": " + line); });

  const fs::path stepFolder = folder.Staging() / zApi::SystemPath(step.name);
  fs::create_directory(stepFolder);
  // Before the writer: its encoders report to it until they end.
  WriteProgress progress([&meter] { meter.Written(); });
  StepOutputWriter writer(stepFolder, FileMode::Staged, WorkerPool::ThreadsForEncoding(), &folder.Syncer());
  writer.ListFiles(&list, step.name + "/");
  writer.ReportTo(&progress);
  BackgroundWriter background(writer);
  StepRecord record{step.name, {}, {}};
  const std::set<std::string> routed = RoutedOutputs(job, index);
  // Outputs are handed over between the tool's calls, never from inside them: a failed write must not
  // unwind through the tool.
  std::vector<RecordedOutput> sent; // kept from set to set, with its capacity
  const auto writeSent = [&] {
    runner.TakeRecorded(sent);
    if (sent.empty()) return;
    if (options.keepRecords || !routed.empty())
      for (const RecordedOutput& one : sent)
        if (options.keepRecords || routed.count(one.outputId)) record.recorded.push_back(one);
    background.Write(sent);
  };

  SetErrors setErrors;
  meter.StartStep(step.name);
  const auto start = std::chrono::steady_clock::now();
  {
    // Frames of a recording are small: many may be read ahead. A surface file may be large.
    const bool small = std::all_of(step.inputs.begin(), step.inputs.end(),
                                   [](const InputSpec& input) { return input.kind == "sot" || input.kind == "empty"; });
    size_t read = 0;
    // Reading starts while the tool starts.
    InputPrefetch prefetch([&](InputPrefetch::InputSet& set) { return NextInputSet(sources, set, read++); },
                           [&] { return ShareRead(sources, read); }, small ? 64 : 2);
    runner.Start();
    writeSent();
    std::vector<TlPipe::Tools::MessageInput> set;
    while (prefetch.Next(set)) {
      try {
        runner.ProcessInputSet(set); // the set goes back to the reader at the next Next
      } catch (const ToolError& e) {
        const std::string hint = ExecuteHint(result.toolType, e.Status(), runner.Params());
        if (hint.empty()) throw;
        throw ToolError(std::string(e.what()) + "; " + hint, e.Status());
      }
      setErrors.Note(result.inputSets, runner.SetErrors());
      ++result.inputSets;
      writeSent();
      if (!step.actions.empty()) {
        RunActions(step, job.dir, runner, result.inputSets);
        writeSent();
      }
      meter.Update(result.inputSets, [&] { return prefetch.ShareRead(); });
    }
    result.inputWaitSeconds = prefetch.WaitSeconds();
  }
  runner.Stop();
  writeSent();
  for (const ActionSpec& action : step.actions)
    if (static_cast<uint64_t>(action.after) > result.inputSets)
      throw HostError("an action was due after " + std::to_string(action.after) + " input sets, but the step ran " +
                      std::to_string(result.inputSets));

  meter.Writing(result.inputSets, &progress);
  const WrittenOutputs written = background.Finish();
  result.fileCount = written.listed;
  result.skipped = written.skipped;
  for (const std::string& line : written.skipped)
    meter.Line("tlpryx: " + step.name + ": not written (no writer for the kind): " + line);
  result.outputs = writer.Counts();
  result.toolSeconds = runner.ToolSeconds();
  result.writeSeconds = writer.Seconds();
  result.seconds = SecondsSince(start);
  meter.Summary({step.name, result.inputSets, result.outputs, result.seconds, result.toolSeconds, result.writeSeconds,
                 result.inputWaitSeconds});
  // A tool that went on after reporting an error (a file it could not load) sent outputs that stand
  // for nothing: the run fails, as it would had the tool thrown, once the step has said what all its
  // input sets gave.
  setErrors.ThrowIfAny();
  record.outputs = runner.Outputs();
  records.push_back(std::move(record));
  return result;
}

// The run manifest, as JSON with two spaces of indent, streamed: its file names come from the list.
void WriteManifest(const fs::path& path, const JobSpec& job, const std::vector<StepResult>& steps, RunFileList& list,
                   FileSyncer& syncer) {
  StagedFile file(path, &syncer);
  std::string text = "{\n  \"job\": " + Json(job.name).dump() + ",\n  \"steps\": [";
  const auto flush = [&] {
    file.Write(text);
    text.clear();
  };
  // Opens a step's entry up to its "files" list, and closes it.
  const auto openStep = [&](size_t step) {
    const StepResult& s = steps[step];
    text += std::string(step ? "," : "") + "\n    {\n      \"name\": " + Json(s.name).dump() + ",\n      \"tool\": " +
            Json(s.toolType).dump() + ",\n      \"inputSets\": " + std::to_string(s.inputSets) + ",\n      \"files\": [";
  };
  const auto close = [&](size_t step) { text += steps[step].fileCount ? "\n      ]\n    }" : "]\n    }"; };
  size_t step = 0;
  uint64_t inStep = 0;
  if (!steps.empty()) openStep(0);
  list.ForEach([&](std::string_view name) {
    while (inStep == steps[step].fileCount) {
      if (step + 1 == steps.size()) throw HostError("the list of files written holds more than the steps wrote");
      close(step++);
      inStep = 0;
      openStep(step);
    }
    text += std::string(inStep ? "," : "") + "\n        " + Json(std::string(name)).dump();
    ++inStep;
    if (text.size() >= 64 * 1024) flush();
  });
  if (!steps.empty()) close(step);
  while (++step < steps.size()) {
    openStep(step);
    close(step);
  }
  text += steps.empty() ? "]\n}\n" : "\n  ]\n}\n";
  flush();
  file.Close();
}

} // namespace

fs::path ResolveToolLibrary(const std::string& tool, const fs::path& jobDir, const fs::path& libraryDir) {
  if (tool.find_first_of(Os::kPathSeparators) != std::string::npos) {
    const fs::path path = zApi::SystemPath(tool);
    return path.is_relative() ? jobDir / path : path;
  }
  if (!IsSafeName(tool)) throw HostError(Quoted(tool) + " is not a tool library name");
  const std::string suffix = Os::kLibrarySuffix;
  const bool hasSuffix = tool.size() > suffix.size() && tool.compare(tool.size() - suffix.size(), suffix.size(), suffix) == 0;
  const fs::path file =
      libraryDir / zApi::SystemPath(hasSuffix ? tool : std::string(Os::kLibraryPrefix).append(tool).append(suffix));
  std::error_code error;
  if (!fs::is_regular_file(file, error))
    throw HostError("no tool library " + Quoted(tool) + " in " + Quoted(zApi::PathText(libraryDir)) + " (looked for " +
                    Quoted(zApi::PathText(file.filename())) + ")");
  return file;
}

JobResult RunJob(const JobSpec& job, const RunOptions& options) {
  JobResult result;
  OutputFolder folder(options.outDir.empty() ? job.dir / "out" / zApi::SystemPath(job.name) : options.outDir);
  ProgressMeter meter(options.progress, options.display);
  RunFileList list(folder.Staging());
  for (size_t i = 0; i < job.steps.size(); ++i) {
    try {
      result.steps.push_back(RunStep(i, job, options, folder, list, result.records, meter));
    } catch (const std::exception&) {
      RethrowInStep(job.steps[i].name);
    }
  }
  WriteManifest(folder.Staging() / kRunManifestName, job, result.steps, list, folder.Syncer());
  list.Remove();
  folder.Commit();
  result.outDir = folder.Target();
  result.leftover = folder.Leftover();
  return result;
}

} // namespace TlPryx
