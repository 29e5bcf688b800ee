#include "ToolRunner.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <variant>

#include <Tl/Exception.h>

#include "JobJson.h"
#include "ParamReport.h"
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

// A step's values are what a user fills in on a tool's page before pressing OK: a set, whose order
// must not matter, and every one of them holds when the step starts. Each goes in as the host's page
// gives it, a change of its own (BeginUpdateParams, the value, EndUpdateParams) in the job's order, and
// then:
// - a value the tree refuses for now (a file not yet among the choices of a folder given later) goes
//   in again once the others are in, until no more can;
// - a change the tool fails (Local switched on before its folder is given) counts only when no later
//   change mends it: what the tool said for it is shown then, and dropped otherwise;
// - a value that no longer holds (the tool moved it in a later change, as the Custom Config values it
//   fills from the file chosen after them, or in its own) goes in again, for as long as that mends
//   something;
// - then every value is read back: one that does not hold fails the step, named with the value the
//   tool holds and the change that moved it. Requests that the tool carries out and sets back (members
//   it marks as one-shot: file operations, learn modes) are not read back.
void ToolRunner::SetParams(const std::vector<std::pair<std::string, Json>>& values) {
  if (values.empty()) return;
  Tl::Params::Group& root = Params();
  // Not read back: one-shot requests, and a value given again later for the same key (the last wins).
  std::vector<bool> unchecked(values.size(), false);
  {
    const ParamStore store(root); // an unknown key before the tool hears of a change
    for (size_t i = 0; i < values.size(); ++i) {
      unchecked[i] = store.Find(values[i].first).OneShot();
      for (size_t j = i + 1; j < values.size() && !unchecked[i]; ++j) unchecked[i] = values[j].first == values[i].first;
    }
  }
  struct Released {
    LogCapture& logs;
    ~Released() {
      logs.Echo(logs.TakeHeld());
      logs.HoldEcho(false);
    }
  } released{logs_};
  logs_.HoldEcho(true);
  constexpr size_t none = static_cast<size_t>(-1);
  std::string failedLines;          // what the tool said in the changes it failed, since the last that went well
  std::string failedErrors;         // the user errors it logged in the last change it failed
  std::optional<ToolError> failure; // the last change's failure, while no later one went well
  size_t failingSince = none;       // the first change of the failures that no change mended since
  size_t lastTaken = none;          // the last change whose value the tree took
  std::string refusal;              // the first value the tree refused in a round
  size_t refused = none;            // and its index
  std::vector<bool> held(values.size(), false);
  std::vector<size_t> movedBy(values.size(), none); // the change after which a value stopped holding
  const auto given = [&](size_t i) { return QuotedExcerpt(values[i].first) + " = " + JsonExcerpt(values[i].second); };
  const auto readBack = [&](size_t changed, bool taken) {
    const ParamStore store(root);
    for (size_t k = 0; k < values.size(); ++k) {
      const bool holds = store.Holds(values[k].first, values[k].second);
      // The first change after which it stopped holding: a value given again is then named with what
      // moved it, not with its own change that could not move it back.
      if (!holds && (held[k] || (k == changed && taken && movedBy[k] == none))) movedBy[k] = changed;
      held[k] = holds;
    }
  };
  const auto change = [&](size_t i) {
    Tl::Params::Group* changed = nullptr;
    const size_t logged = logs_.Count();
    Call("BeginUpdateParams", [&] { changed = &tool_->BeginUpdateParams("tlpryx"); });
    bool taken = true;
    try {
      ParamStore(*changed).Apply(values[i].first, values[i].second);
    } catch (const HostError& e) {
      if (refusal.empty()) {
        refusal = e.what();
        refused = i;
      }
      taken = false;
    }
    try {
      Call("UpdateParams", [&] { tool_->EndUpdateParams(); });
      failure.reset();
      failingSince = none;
      failedLines.clear();
      logs_.Echo(logs_.TakeHeld());
    } catch (const ToolError& e) {
      // Closing the change a refused value opened changes nothing: its failure was there before.
      if (taken) {
        if (!failure) failingSince = i;
        failure.emplace(e.what(), e.Status());
      }
      failedLines = logs_.TakeHeld(); // the last failure's reason; earlier ones said the same or were mended
      failedErrors.clear();
      for (const std::string& line : logs_.LinesFrom(logged, Tl::Logging::LevelUserError)) failedErrors += line + "\n";
    }
    if (taken) lastTaken = i;
    ReadInterface();
    readBack(i, taken);
    return taken;
  };
  // A failure that no later change mended: its reason and the value it is about.
  const auto failed = [&] {
    logs_.Echo(failedLines);
    std::string about = MissingFolderText(root, values, failedErrors + failure->what());
    if (about.empty() && failingSince != none)
      about = std::string(failingSince == lastTaken ? "the value given: " : "failing since the value given: ") +
              given(failingSince);
    return ToolError(std::string(failure->what()) + (about.empty() ? "" : "; " + about), failure->Status());
  };
  const auto refusedError = [&] {
    std::string text = refusal;
    if (refused != none && RefusedAmongChoices(ParamStore(root).Find(values[refused].first), values[refused].second)) {
      const std::string folders = FoldersText(root, values);
      if (!folders.empty()) text += "; the folders: " + folders;
    }
    return HostError(text);
  };

  std::vector<size_t> pending(values.size());
  for (size_t i = 0; i < values.size(); ++i) pending[i] = i;
  while (!pending.empty()) {
    std::vector<size_t> waiting;
    refusal.clear();
    refused = none;
    for (const size_t i : pending)
      if (!change(i)) waiting.push_back(i);
    if (waiting.size() == pending.size()) {
      if (failure) throw failed(); // what the refusals follow from (a folder the tool cannot list)
      throw refusedError();
    }
    pending = std::move(waiting);
  }
  // Values moved since they went in go in again, while that mends anything; a value refused now (a
  // file that the format given later does not list) fails with the tree's reason.
  for (size_t round = 0; round <= values.size(); ++round) {
    const std::vector<bool> before = held;
    bool any = false;
    refusal.clear();
    refused = none;
    for (size_t i = 0; i < values.size(); ++i) {
      if (unchecked[i] || held[i]) continue;
      any = true;
      if (!change(i)) {
        if (failure) throw failed();
        throw refusedError();
      }
    }
    if (!any || held == before) break;
  }
  if (failure) throw failed();
  for (size_t i = 0; i < values.size(); ++i) {
    if (unchecked[i] || held[i]) continue;
    std::string text = "parameter " + given(i) + " does not hold: the tool holds " +
                       HeldText(ParamStore(root).Find(values[i].first));
    if (movedBy[i] == i) text += ", set in the change that gave it";
    else if (movedBy[i] != none) text += ", since the change of " + given(movedBy[i]);
    throw HostError(text);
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
  const size_t logged = logs_.Count();
  try {
    Timed(toolSeconds_, [&] { Call("Execute", [&] { ran = tool_->ProcessInputSet(inputs.data(), inputs.size()); }); });
  } catch (...) {
    currentSet_ = kOutsideInputSet;
    throw;
  }
  currentSet_ = kOutsideInputSet;
  setErrors_ = logs_.LinesFrom(logged, Tl::Logging::LevelUserError);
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
