#include "ToolRunner.h"

#include <algorithm>
#include <chrono>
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

std::string ValuesText(const std::vector<std::pair<std::string, Json>>& values, const std::vector<size_t>& which) {
  std::string text;
  for (size_t i = 0; i < which.size() && i < 8; ++i)
    text += (i ? ", " : "") + QuotedExcerpt(values[which[i]].first) + " = " + JsonExcerpt(values[which[i]].second);
  if (which.size() > 8) text += ", ... (" + std::to_string(which.size()) + " in all)";
  return text;
}

// The folders the tree holds, for a refusal that a folder's contents may explain.
std::string FoldersText(Tl::Params::Group& root) {
  class Folders : public Tl::Params::Visitor {
  public:
    std::string text;
    void VisitValue(Tl::Params::ParamsBase& member, const std::string& path) override {
      if (!member.FolderPath()) return;
      const Tl::Params::Variant current = member.GetVariant();
      if (const auto* value = std::get_if<std::string>(&current)) text += (text.empty() ? "" : ", ") + QuotedExcerpt(path) + " = " + QuotedExcerpt(*value, 160);
    }
  } folders;
  root.Accept(folders);
  return folders.text;
}

} // namespace

// A step's values are what a user fills in on a tool's page before pressing OK: they go in together,
// in one change (BeginUpdateParams ... EndUpdateParams), so that the tool's UpdateParams sees them all
// at once and their order cannot matter. A value the tree refuses for now (a file not yet among the
// choices of a folder given with it) waits for the change that makes its choice. As a user re-enters
// what the page reset, values the tool moved meanwhile go in again, each once: those moved before
// the waiting ones went in go with them (an operation carried out on an incomplete set), and those
// moved by a later change than their own go in last (values the tool reset when a file was chosen).
void ToolRunner::SetParams(const std::vector<std::pair<std::string, Json>>& values) {
  if (values.empty()) return;
  Tl::Params::Group& root = Params();
  {
    const ParamStore store(root);
    for (const auto& [path, value] : values) store.Find(path); // an unknown key before the tool hears of a change
  }
  std::vector<size_t> pending(values.size());
  for (size_t i = 0; i < values.size(); ++i) pending[i] = i;
  std::vector<size_t> appliedIn(values.size(), 0); // the change that last applied each value
  std::vector<bool> givenAgain(values.size(), false);
  // One change with `which`; the refused ones are returned, and with `lenient` simply left out.
  size_t change = 0;
  const auto apply = [&](const std::vector<size_t>& which, bool lenient, std::string& refusal) {
    ++change;
    Tl::Params::Group* changed = nullptr;
    Call("BeginUpdateParams", [&] { changed = &tool_->BeginUpdateParams("tlpryx"); });
    std::vector<size_t> applied, waiting;
    {
      const ParamStore store(*changed);
      for (const size_t i : which) {
        try {
          store.Apply(values[i].first, values[i].second);
          applied.push_back(i);
          appliedIn[i] = change;
        } catch (const HostError& e) {
          if (lenient) continue;
          waiting.push_back(i);
          if (refusal.empty()) refusal = e.what();
        }
      }
    }
    if (!waiting.empty() && applied.empty()) {
      // Nothing will make their choices: close the change they opened, and name them.
      try {
        tool_->EndUpdateParams();
      } catch (...) {
      }
      ReadInterface();
      const std::string folders = FoldersText(root);
      throw HostError(refusal + (folders.empty() ? "" : "; the folders: " + folders));
    }
    try {
      Call("UpdateParams", [&] { tool_->EndUpdateParams(); });
    } catch (const ToolError& e) {
      throw ToolError(std::string(e.what()) + "; the values given: " + ValuesText(values, applied), e.Status());
    }
    ReadInterface();
    return waiting;
  };
  const auto moved = [&](size_t i) { return !ParamStore(root).Holds(values[i].first, values[i].second); };

  size_t lastWaiting = values.size() + 1;
  while (true) {
    std::string refusal;
    std::vector<size_t> waiting = apply(pending, false, refusal);
    if (waiting.empty()) break;
    if (waiting.size() >= lastWaiting) { // no choice came of the last change
      const std::string folders = FoldersText(root);
      throw HostError(refusal + (folders.empty() ? "" : "; the folders: " + folders));
    }
    lastWaiting = waiting.size();
    for (size_t i = 0; i < values.size(); ++i)
      if (appliedIn[i] != 0 && !givenAgain[i] && std::find(waiting.begin(), waiting.end(), i) == waiting.end() &&
          moved(i)) {
        givenAgain[i] = true;
        waiting.push_back(i);
      }
    std::sort(waiting.begin(), waiting.end());
    pending = std::move(waiting);
  }
  if (change == 1) return;
  std::vector<size_t> last;
  for (size_t i = 0; i < values.size(); ++i)
    if (appliedIn[i] != 0 && appliedIn[i] < change && !givenAgain[i] && moved(i)) last.push_back(i);
  if (last.empty()) return;
  std::string ignored;
  apply(last, true, ignored);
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
