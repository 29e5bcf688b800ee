// The host's tool base.
#include <algorithm>

#include <Tl/Exception.h>
#include <TlPipe/CommonTool.h>
#include <TlVision/TlVision.h>

namespace TlPipe::Tools {

namespace {

// Linear search by id. InsertInfo refuses duplicates, so there is at most one match; an empty list
// answers npos.
template <class Info> size_t IndexOf(const std::vector<std::unique_ptr<Info>>& list, const std::string& id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->Id() == id) return i;
  return CommonTool::npos;
}

// Inputs and outputs are declared and withdrawn alike; `what` ("input", "output") names them in messages.
template <class Info>
Info& InsertInfo(std::vector<std::unique_ptr<Info>>& list, const std::string& id, size_t index, const char* what,
                 const char* origin) {
  // Both checks run before the insert, so a refused id leaves the list and the indexes of existing
  // entries unchanged.
  if (id.empty()) TL_THROW_TEXT(zERROR_PARAMETER, origin, std::string("empty ") + what + " id");
  if (IndexOf(list, id) != CommonTool::npos)
    TL_THROW_TEXT(zERROR_PARAMETER, origin, std::string(what) + " '" + id + "' exists");
  // An index past the end is clamped to the end, so npos appends. For example, with two entries,
  // index 5 inserts at position 2 and index 0 inserts first.
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size()));
  // Each entry sits in its own heap block owned by a unique_ptr, so the answered reference stays
  // valid while later inserts and erases move pointers around the vector.
  return **list.insert(at, std::make_unique<Info>(id));
}

// Erasing shifts every later entry down by one, so indexes past `index` that a caller still holds
// now point at different entries.
template <class Info> void EraseInfo(std::vector<std::unique_ptr<Info>>& list, size_t index, const char* origin) {
  if (index >= list.size()) TL_THROW(zERROR_RANGE, origin);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// All three coordinates must be z64F_NULL; a single coordinate that is set makes the point count
// as given.
bool IsNull(const zPoint3d64f& p) { return p.x == z64F_NULL && p.y == z64F_NULL && p.z == z64F_NULL; }

} // namespace

CommonTool::CommonTool() = default;
CommonTool::~CommonTool() = default;

// The state is stored before OnLifeCycleUpdated runs, so an override that reads LifeCycle() sees
// the new state.
void CommonTool::UpdateLifeCycle(ToolLifeCycle state) {
  lifeCycle_ = state;
  OnLifeCycleUpdated();
}

unsigned CommonTool::InterfaceVersion() const { return 1; }

// Host and params are set before the life-cycle update, so an OnLifeCycleUpdated override already
// sees them. host_ gates ProcessInputSet, Process and Send; params_ gates the Begin/End update
// pair.
void CommonTool::Init(IToolHost& host, Tl::Params::Group& params) {
  host_ = &host;
  params_ = &params;
  // An allocator given earlier through SetToolAllocator is kept; only a null one is replaced by
  // the host's.
  if (!toolAlloc_) toolAlloc_ = host.ToolAllocator(*this);
  UpdateLifeCycle(ToolLifeCycle::Initialized);
}

// The reason is not used; each call deepens the nesting that EndUpdateParams unwinds.
Tl::Params::Group& CommonTool::BeginUpdateParams(const char*) {
  if (!params_) TL_THROW(zERROR_NOT_READY, "TlPipe::Tools::CommonTool::BeginUpdateParams");
  ++updateDepth_;
  return *params_;
}

void CommonTool::EndUpdateParams() {
  if (!params_) TL_THROW(zERROR_NOT_READY, "TlPipe::Tools::CommonTool::EndUpdateParams");
  // An End without Begin counts as one complete change: the host may set values and only then call it.
  if (updateDepth_ > 0 && --updateDepth_ > 0) return;
  // Only the outermost End gets here. For example, Begin, Begin, End leaves depth 1 and returns
  // early; the next End drops it to 0 and gets here. The tool's UpdateParams runs before
  // ResetChangedParameters, and subscribers hear of the change last.
  OnParamsChanged();
  params_->ResetChangedParameters();
  paramsChanged_.Raise(ParamsChangeType::Values);
}

// Only the range is checked; the base gives no output any parameters, so every valid index answers
// null.
Tl::Params::Group* CommonTool::OutputParams(size_t index) const {
  if (index >= outputs_.size()) TL_THROW(zERROR_RANGE, "TlPipe::Tools::CommonTool::OutputParams");
  return nullptr;
}

const char* CommonTool::ParamsVersion() const { return "1"; }

// Null, empty or exactly "1" are accepted; any other text, such as "2" or "1.0", is not.
bool CommonTool::SupportedParamsVersion(const char* version) const {
  return version == nullptr || *version == '\0' || std::string_view(version) == ParamsVersion();
}

const ToolInputInfo& CommonTool::InputAt(size_t index) const {
  if (index >= inputs_.size()) TL_THROW(zERROR_RANGE, "TlPipe::Tools::CommonTool::InputAt");
  return *inputs_[index];
}

// Reuses the const overload's range check and casts the constness away on the answer.
ToolInputInfo& CommonTool::InputAt(size_t index) {
  return const_cast<ToolInputInfo&>(static_cast<const CommonTool&>(*this).InputAt(index));
}

const ToolOutputInfo& CommonTool::OutputAt(size_t index) const {
  if (index >= outputs_.size()) TL_THROW(zERROR_RANGE, "TlPipe::Tools::CommonTool::OutputAt");
  return *outputs_[index];
}

ToolOutputInfo& CommonTool::OutputAt(size_t index) {
  return const_cast<ToolOutputInfo&>(static_cast<const CommonTool&>(*this).OutputAt(index));
}

// A restart counts input sets from zero again and drops any inputs that Process had half
// collected.
void CommonTool::Start() {
  batchIndex_ = 0;
  pending_.clear();
  UpdateLifeCycle(ToolLifeCycle::Started);
}

// Stop drops the half-collected inputs but keeps batchIndex_, which only Start resets.
void CommonTool::Stop() {
  pending_.clear();
  UpdateLifeCycle(ToolLifeCycle::Stopped);
}

// Only enabled, non-optional declarations are demanded, and extra names in `inputs` are not
// checked here; the cost is declared inputs times given inputs.
bool CommonTool::RequiredInputsPresent(std::span<const MessageInput> inputs) const {
  for (const auto& declared : inputs_) {
    if (!declared->IsEnabled() || declared->IsOptional()) continue;
    const bool present = std::any_of(inputs.begin(), inputs.end(),
                                     [&](const MessageInput& in) { return in.name == declared->Id(); });
    if (!present) return false;
  }
  return true;
}

bool CommonTool::ProcessInputSet(MessageInput* inputs, size_t count) {
  static constexpr const char* origin = "TlPipe::Tools::CommonTool::ProcessInputSet";
  if (!host_) TL_THROW(zERROR_NOT_READY, origin);
  // A null array is allowed with count 0 and makes an empty set, which passes only when no enabled
  // input is required.
  if (!inputs && count > 0) TL_THROW(zERROR_PARAMETER, origin);
  for (size_t i = 0; i < count; ++i) {
    // A disabled input is refused as if it were undeclared.
    const size_t index = InputIndex(inputs[i].name);
    if (index == npos || !inputs_[index]->IsEnabled())
      TL_THROW_TEXT(zERROR_PARAMETER, origin, "no input '" + inputs[i].name + "'");
    // Each name is compared with all earlier ones, so a duplicate is reported at its second
    // occurrence.
    for (size_t j = 0; j < i; ++j)
      if (inputs[j].name == inputs[i].name)
        TL_THROW_TEXT(zERROR_PARAMETER, origin, "input '" + inputs[i].name + "' given twice");
  }
  if (!RequiredInputsPresent({inputs, count})) TL_THROW_TEXT(zERROR_PARAMETER, origin, "a required input is missing");

  // set_ serves the outermost call. A call made while set_ is handed over, for example from inside
  // Execute, fills the local `nested` instead, so the outer set's items are not overwritten.
  InputSet nested;
  const bool reuse = !setInUse_;
  InputSet& set = reuse ? set_ : nested;
  set.Assign(inputs, count);
  // The messages are let go when the set has run, as a set of its own would have done.
  struct Handover {
    InputSet& set;
    bool& inUse;
    bool reuse;
    // Runs on return and on throw, so the messages are released and the flag is cleared even when
    // Execute fails; only the call that claimed set_ clears setInUse_.
    ~Handover() {
      set.Release();
      if (reuse) inUse = false;
    }
  } handover{set, setInUse_, reuse};
  if (reuse) setInUse_ = true;
  // The set is counted before it runs, so a throwing set counts in both InputSets and Failures,
  // while batchIndex_ rises only on success.
  ++inputSets_;
  try {
    OnAllInputsReady(set);
  } catch (...) {
    ++failures_;
    throw;
  }
  ++batchIndex_;
  return true;
}

bool CommonTool::Process(const MessageInput& input) {
  static constexpr const char* origin = "TlPipe::Tools::CommonTool::Process";
  if (!host_) TL_THROW(zERROR_NOT_READY, origin);
  const size_t index = InputIndex(input.name);
  if (index == npos || !inputs_[index]->IsEnabled())
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "no input '" + input.name + "'");
  // A second message for an input that is already pending replaces the first. For example, with A
  // and B required, Process(A1) and Process(A2) both answer false, and Process(B) runs the set
  // {A2, B}.
  auto same = std::find_if(pending_.begin(), pending_.end(), [&](const MessageInput& p) { return p.name == input.name; });
  if (same != pending_.end()) *same = input;
  else pending_.push_back(input);
  if (!RequiredInputsPresent(pending_)) return false;
  std::vector<MessageInput> set;
  // pending_ is emptied before the set runs, so a throwing set loses the collected inputs, and a
  // Process call from inside Execute starts a new collection.
  set.swap(pending_);
  return ProcessInputSet(set.data(), set.size());
}

// Answers whether the id changed; giving the same id again answers false.
bool CommonTool::SetToolGroupId(std::string id) {
  if (id == groupId_) return false;
  groupId_ = std::move(id);
  return true;
}

// Null keeps the defaults and notifies no one. Otherwise the copy goes through one full Begin/End
// pair, so UpdateParams and ParamsChangedEvent each run once; before Init, BeginUpdateParams
// throws zERROR_NOT_READY.
void CommonTool::OnCreate(std::shared_ptr<Tl::Params::Group> saved) {
  if (!saved) return;
  BeginUpdateParams("create").CopyValues(*saved);
  EndUpdateParams();
}

// ListActions is virtual, so an action is enabled exactly when the tool lists it; the base lists
// none, so every name answers false.
bool CommonTool::IsActionEnabled(const std::string& action) {
  const auto actions = ListActions();
  return std::any_of(actions.begin(), actions.end(), [&](const TlCommon::ActionInfo& a) { return a.name == action; });
}

std::shared_ptr<Tl::Params::Group> CommonTool::GetActionParams(const std::string&, const Tl::Params::Group&) {
  return nullptr;
}

std::shared_ptr<Tl::Params::Group> CommonTool::GetActionParams(const std::string&) const { return nullptr; }

// A listed action passes the check, but the base does nothing with it and answers null.
std::shared_ptr<Tl::Params::Group> CommonTool::InvokeAction(const std::string& action, const Tl::Params::Group&) {
  const auto actions = ListActions();
  if (std::none_of(actions.begin(), actions.end(), [&](const TlCommon::ActionInfo& a) { return a.name == action; }))
    TL_THROW_TEXT(zERROR_NOT_FOUND, "TlPipe::Tools::CommonTool::InvokeAction", "no action '" + action + "'");
  return nullptr;
}

// Rebuilds the items from the counters on each call, so the answered structure is current only
// until the next input set runs.
Tl::Properties::Structure& CommonTool::UpdateMetrics() {
  metrics_.items = {{"InputSets", static_cast<int64_t>(inputSets_)}, {"Failures", static_cast<int64_t>(failures_)}};
  return metrics_;
}

// Zeroes the counters and leaves the items empty until the next UpdateMetrics.
void CommonTool::ResetMetrics() {
  inputSets_ = 0;
  failures_ = 0;
  metrics_.items.clear();
}

void CommonTool::Send(ToolOutputInfo& output, Tl::Object message, int) {
  static constexpr const char* origin = "TlPipe::Tools::CommonTool::Send";
  if (!host_) TL_THROW(zERROR_NOT_READY, origin);
  // Ownership is checked by address, not by id, so a copy of one of this tool's outputs with the
  // same id is refused.
  const bool ours = std::any_of(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o.get() == &output; });
  if (!ours) TL_THROW_TEXT(zERROR_PARAMETER, origin, "output '" + output.Id() + "' is not this tool's");
  if (!message) TL_THROW_TEXT(zERROR_PARAMETER, origin, "null message for '" + output.Id() + "'");
  // The null check comes first, so a null message throws even on a disabled output; a valid
  // message on a disabled output is dropped without notice.
  if (!output.IsEnabled()) return;
  host_->OnToolOutput(*this, output, std::move(message));
}

void CommonTool::OnAllInputsReady(InputSet& inputs) { Execute(inputs); }
void CommonTool::OnParamsChanged() { UpdateParams(); }
void CommonTool::OnInputSourceChanged(ToolInputInfo) {}
void CommonTool::OnInputRouted(ToolInputInfo, InputRoutedInfo) {}
// A change to an output's parameters is reported to the host as an interface change.
void CommonTool::OnOutputParamsChanged(ToolOutputInfo&) { NotifyInterfaceChanged(); }
void CommonTool::OnLifeCycleUpdated() {}
void CommonTool::UpdateFromRoutedInput(bool) {}
void CommonTool::UpdateFromRoutedInput(PipeDataType) {}
void CommonTool::UpdateParams() {}

ToolInputInfo& CommonTool::AddInput(const std::string& id, size_t index) {
  ToolInputInfo& added = InsertInfo(inputs_, id, index, "input", "TlPipe::Tools::CommonTool::AddInput");
  NotifyInterfaceChanged();
  return added;
}

void CommonTool::RemoveInput(size_t index) {
  EraseInfo(inputs_, index, "TlPipe::Tools::CommonTool::RemoveInput");
  NotifyInterfaceChanged();
}

ToolOutputInfo& CommonTool::AddOutput(const std::string& id, size_t index) {
  ToolOutputInfo& added = InsertInfo(outputs_, id, index, "output", "TlPipe::Tools::CommonTool::AddOutput");
  NotifyInterfaceChanged();
  return added;
}

void CommonTool::RemoveOutput(size_t index) {
  EraseInfo(outputs_, index, "TlPipe::Tools::CommonTool::RemoveOutput");
  NotifyInterfaceChanged();
}

ToolInputInfo* CommonTool::FindInput(const std::string& id) {
  const size_t i = InputIndex(id);
  return i == npos ? nullptr : inputs_[i].get();
}

ToolOutputInfo* CommonTool::FindOutput(const std::string& id) {
  const size_t i = OutputIndex(id);
  return i == npos ? nullptr : outputs_[i].get();
}

size_t CommonTool::InputIndex(const std::string& id) const { return IndexOf(inputs_, id); }
size_t CommonTool::OutputIndex(const std::string& id) const { return IndexOf(outputs_, id); }

// Before Init there is no host, so declarations made while the tool is being built notify no one.
void CommonTool::NotifyInterfaceChanged() {
  if (host_) host_->OnToolInterfaceChanged(*this);
}

void CommonTool::SendString(ToolOutputInfo& output, const char* text, size_t length, const zPoint3d64f& position) {
  static constexpr const char* origin = "TlPipe::Tools::CommonTool::SendString";
  Tl::Object msg;
  // npos maps to zSize(-1), the whole-text length; the message is allocated with the tool's
  // allocator.
  TL_CHECK(TvStringMsg_Construct(msg.Out(), text, length == npos ? static_cast<zSize>(-1) : length,
                                 static_cast<zAlloc>(toolAlloc_)),
           origin);
  // The position is set only when some coordinate differs from z64F_NULL. The message then goes
  // through Send, with its checks and the enabled test, and flags 0.
  if (!IsNull(position)) TL_CHECK(TvStringMsg_SetPosition(msg.Get(), &position), origin);
  Send(output, std::move(msg), 0);
}

} // namespace TlPipe::Tools
