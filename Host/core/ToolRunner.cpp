#include "ToolRunner.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <variant>

#include <Tl/Exception.h>

#include "JobJson.h"
#include "ParamStore.h"

namespace TlPryx {
namespace {

// Adds the time `body` takes to `total`, also when it throws.
template <class F> void Timed(double& total, F&& body) {
  const auto start = std::chrono::steady_clock::now();
  struct Add {
    double& total;
    std::chrono::steady_clock::time_point start;
    ~Add() { total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
  } add{total, start};
  body();
}

} // namespace

ToolRunner::ToolRunner(std::shared_ptr<TlPipe::Tools::ITool> tool, RunnerOptions options)
    : logs_(options.echo), tool_(std::move(tool)), options_(std::move(options)) {
  if (!tool_) throw HostError("no tool to run");
}

ToolRunner::~ToolRunner() {
  if (!started_) return;
  try {
    tool_->Stop();
  } catch (...) {
    // A destructor cannot report; Stop failures reach the caller through Stop().
  }
}

template <class F> void ToolRunner::Call(const char* operation, F&& body) {
  // Made only for a failure: Execute runs for every input set.
  const auto what = [&] {
    return "tool " + Quoted(options_.toolId.empty() ? std::string("?") : options_.toolId) + ": " + operation +
           " failed: ";
  };
  try {
    body();
  } catch (const HostError&) {
    throw;
  } catch (const Tl::Exception& e) {
    std::string detail = e.Text().empty() ? std::string(e.what()) : e.Text();
    throw ToolError(what() + detail + " (status " + std::to_string(e.Status()) + " in " + e.Origin() + ", " +
                        e.File() + ":" + std::to_string(e.Line()) + ")",
                    e.Status());
  } catch (const std::exception& e) {
    throw ToolError(what() + e.what(), 0);
  }
}

void ToolRunner::Init() {
  if (initialised_) throw HostError("the tool is initialised already");
  Call("Init", [&] {
    tool_->SetToolId(options_.toolId);
    tool_->SetToolAllocator(nullptr); // the default allocator
    tool_->Init(*this);
  });
  if (!tool_->Params()) throw HostError("tool " + Quoted(options_.toolId) + " has no parameters after Init");
  initialised_ = true;
  ReadInterface();
}

Tl::Params::Group& ToolRunner::Params() const {
  if (!initialised_ || !tool_->Params()) throw HostError("the tool is not initialised");
  return *tool_->Params();
}

void ToolRunner::SetParam(const std::string& path, const Json& value) { SetParams({{path, value}}); }

namespace {

// The folders among `values`, as the tree holds them, for a refusal that their contents may explain.
std::string FoldersText(Tl::Params::Group& root, const std::vector<std::pair<std::string, Json>>& values) {
  const ParamStore store(root);
  std::string text;
  for (const auto& [path, value] : values) {
    const Tl::Params::ParamsBase& member = store.Find(path);
    if (!member.FolderPath()) continue;
    const Tl::Params::Variant current = member.GetVariant();
    if (const auto* folder = std::get_if<std::string>(&current))
      text += (text.empty() ? "" : ", ") + QuotedExcerpt(path) + " = " + QuotedExcerpt(*folder, 160);
  }
  return text;
}

} // namespace

// A step's values are what a user fills in on a tool's page before pressing OK: a set, whose order
// must not matter. Each goes in as the host's page gives it, a change of its own (BeginUpdateParams,
// the value, EndUpdateParams) in the job's order, and then:
// - a value the tree refuses for now (a file not yet among the choices of a folder given later) goes
//   in again once the others are in, until no more can;
// - a change the tool fails (Local switched on before its folder is given) counts only when no later
//   change mends it: what the tool said for it is shown then, and dropped otherwise;
// - a value the tool moved in a later change than its own (Custom Config values it filled from the
//   file chosen after them) goes in again, once; one it set back in its own change (an operation it
//   carried out) stays as the tool left it.
void ToolRunner::SetParams(const std::vector<std::pair<std::string, Json>>& values) {
  if (values.empty()) return;
  Tl::Params::Group& root = Params();
  {
    const ParamStore store(root);
    for (const auto& [path, value] : values) store.Find(path); // an unknown key before the tool hears of a change
  }
  struct Released {
    LogCapture& logs;
    ~Released() {
      logs.Echo(logs.TakeHeld());
      logs.HoldEcho(false);
    }
  } released{logs_};
  logs_.HoldEcho(true);
  std::string failedLines;          // what the tool said in the changes it failed, since the last that went well
  std::optional<ToolError> failure; // the last change's failure, while no later one went well
  std::string refusal;              // the first value the tree refused in a round
  const auto change = [&](size_t i) {
    Tl::Params::Group* changed = nullptr;
    Call("BeginUpdateParams", [&] { changed = &tool_->BeginUpdateParams("tlpryx"); });
    bool taken = true;
    try {
      ParamStore(*changed).Apply(values[i].first, values[i].second);
    } catch (const HostError& e) {
      if (refusal.empty()) refusal = e.what();
      taken = false;
    }
    try {
      Call("UpdateParams", [&] { tool_->EndUpdateParams(); });
      failure.reset();
      failedLines.clear();
      logs_.Echo(logs_.TakeHeld());
    } catch (const ToolError& e) {
      // Closing the change a refused value opened changes nothing: its failure was there before.
      if (taken) {
        failure.emplace(std::string(e.what()) + "; the value given: " + QuotedExcerpt(values[i].first) + " = " +
                            JsonExcerpt(values[i].second),
                        e.Status());
      }
      failedLines = logs_.TakeHeld(); // the last failure's reason; earlier ones said the same or were mended
    }
    ReadInterface();
    return taken;
  };
  const auto holds = [&](size_t i) { return ParamStore(root).Holds(values[i].first, values[i].second); };

  std::vector<bool> heldOwn(values.size(), false);
  std::vector<size_t> pending(values.size());
  for (size_t i = 0; i < values.size(); ++i) pending[i] = i;
  while (!pending.empty()) {
    std::vector<size_t> waiting;
    refusal.clear();
    for (const size_t i : pending) {
      if (!change(i)) waiting.push_back(i);
      else heldOwn[i] = holds(i);
    }
    if (waiting.size() == pending.size()) {
      logs_.Echo(failedLines);
      if (failure) throw *failure; // what the refusals follow from (a folder the tool cannot list)
      const std::string folders = FoldersText(root, values);
      throw HostError(refusal + (folders.empty() ? "" : "; the folders: " + folders));
    }
    pending = std::move(waiting);
  }
  for (size_t i = 0; i < values.size(); ++i)
    if (heldOwn[i] && !holds(i)) change(i); // refused now: the tool's reason stands
  if (failure) {
    logs_.Echo(failedLines);
    throw *failure;
  }
}

void ToolRunner::Start() {
  if (!initialised_) throw HostError("Start before Init");
  Timed(toolSeconds_, [&] { Call("Start", [&] { tool_->Start(); }); });
  started_ = true;
}

bool ToolRunner::ProcessInputSet(std::vector<TlPipe::Tools::MessageInput>& inputs) {
  if (!started_) throw HostError("an input set before Start");
  bool ran = false;
  currentSet_ = inputSetsRun_;
  try {
    Timed(toolSeconds_, [&] { Call("Execute", [&] { ran = tool_->ProcessInputSet(inputs.data(), inputs.size()); }); });
  } catch (...) {
    currentSet_ = kOutsideInputSet;
    throw;
  }
  currentSet_ = kOutsideInputSet;
  ++inputSetsRun_;
  return ran;
}

void ToolRunner::Stop() {
  if (!started_) return;
  started_ = false; // a failing Stop is not retried by the destructor
  Timed(toolSeconds_, [&] { Call("Stop", [&] { tool_->Stop(); }); });
}

const TlPipe::Tools::ToolInputInfo* ToolRunner::FindInput(const std::string& id) const {
  for (const auto& input : inputs_)
    if (input.Id() == id) return &input;
  return nullptr;
}

const TlPipe::Tools::ToolOutputInfo* ToolRunner::FindOutput(const std::string& id) const {
  for (const auto& output : outputs_)
    if (output.Id() == id) return &output;
  return nullptr;
}

std::vector<const RecordedOutput*> ToolRunner::RecordedOn(const std::string& outputId) const {
  std::vector<const RecordedOutput*> found;
  for (const auto& record : recorded_)
    if (record.outputId == outputId) found.push_back(&record);
  return found;
}

std::vector<std::string> ToolRunner::DeclaredOutputIds() const {
  std::vector<std::string> ids;
  for (const auto& output : outputs_) ids.push_back(output.Id());
  return ids;
}

std::vector<std::string> ToolRunner::SentOutputIds() const {
  std::vector<std::string> ids;
  for (const auto& record : recorded_) ids.push_back(record.outputId);
  return ids;
}

void ToolRunner::ReleaseEarlierInputSets() {
  if (inputSetsRun_ == 0) return;
  const size_t latest = inputSetsRun_ - 1;
  std::erase_if(recorded_, [latest](const RecordedOutput& r) { return r.inputSet < latest; });
}

zObject ToolRunner::LastSentOn(const std::string& outputId) const {
  const auto sent = RecordedOn(outputId);
  return sent.empty() ? nullptr : sent.back()->message.Get();
}

void ToolRunner::ReadInterface() {
  std::vector<TlPipe::Tools::ToolInputInfo> inputs;
  std::vector<TlPipe::Tools::ToolOutputInfo> outputs;
  Call("reading inputs and outputs", [&] {
    for (size_t i = 0; i < tool_->InputCount(); ++i) inputs.push_back(tool_->InputAt(i));
    for (size_t i = 0; i < tool_->OutputCount(); ++i) outputs.push_back(tool_->OutputAt(i));
  });
  inputs_ = std::move(inputs);
  outputs_ = std::move(outputs);
}

void ToolRunner::OnToolOutput(TlPipe::Tools::ITool&, const TlPipe::Tools::ToolOutputInfo& output,
                              Tl::Object message) {
  recorded_.push_back({output.Id(), output.Kind(), currentSet_, sent_, std::move(message)});
  ++sent_;
}

std::vector<RecordedOutput> ToolRunner::TakeRecorded() {
  std::vector<RecordedOutput> taken;
  taken.swap(recorded_);
  return taken;
}

void ToolRunner::TakeRecorded(std::vector<RecordedOutput>& taken) {
  taken.clear();
  taken.swap(recorded_);
}

void ToolRunner::OnToolSync(TlPipe::Tools::ITool&) { ++syncs_; }

void ToolRunner::OnToolInterfaceChanged(TlPipe::Tools::ITool&) {
  // During Init the declarations are read once it returns.
  if (initialised_) ReadInterface();
}

void ToolRunner::OnUserMessage(TlPipe::Tools::ITool&, uint64_t level, const std::string& text) {
  userMessages_.push_back({level, text});
}

zAlloc ToolRunner::ToolAllocator(TlPipe::Tools::ITool&) { return nullptr; }

} // namespace TlPryx
