/*
 * Implements the topographic tool base over the engine's C interface. The constructor creates the
 * element and installs RelayMessage as its message sink, with the tool as context; the destructor
 * destroys the element. SetInputInfo and UpdateDynamicOutput copy the element's input ports and
 * selected output ports into the tool's declared inputs and outputs, with display names looked up
 * in the "nd" catalogue. Process matches the input set to the element's input ports by id, runs
 * the engine and sends each result to the output with the same id. The one piece of state the
 * relay reads is relayPaused_, which RelayPause sets for its own scope.
 */
#include "TlNdTopoGeomIO/TopoGeomTool.h"
#include <algorithm>
#include <string>
#include <vector>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <Tl/TlGetText.h>

namespace Nd::Tools {
namespace {

std::vector<ZykPortInfo> SelectedOutputs(ZykElement* element, const char* origin) {
  // A negative output count from the engine becomes 0, which gives an empty list instead of a huge
  // size_t allocation.
  std::vector<ZykPortInfo> outputs(static_cast<size_t>(std::max(0, ZykElement_OutputCount(element))));
  for (size_t i = 0; i < outputs.size(); ++i)
    TL_CHECK(ZykElement_OutputInfo(element, static_cast<int>(i), &outputs[i]), origin);
  return outputs;
}

} // namespace

// An element the engine refuses leaves the tool without one: GetElement answers null and the tool's
// initialisation reports it.
TopoGeomTool::TopoGeomTool() {
  if (ZykElement_Create(&element_) != zOK) {
    element_ = nullptr;
    return;
  }
  // Without the relay a failed run would reach the user only as missing or null outputs.
  ZykElement_SetMessageSink(element_, &TopoGeomTool::RelayMessage, this);
}

TopoGeomTool::~TopoGeomTool() { ZykElement_Destroy(element_); }

void TopoGeomTool::RelayMessage(void* context, int kind, const char* text) {
  const auto* tool = static_cast<const TopoGeomTool*>(context);
  // Messages are dropped while a RelayPause is alive, and so are those with a null context or
  // text. Message kinds other than the three below fall to the default case and are dropped too.
  if (tool == nullptr || tool->relayPaused_ || text == nullptr) return;
  using namespace Tl::Logging;
  switch (kind) {
  case ZYK_MESSAGE_INFO: Tl_Log(__LINE__, __FILE__, LevelUserInfo, "TlLogUserInfo", "%s", text); break;
  case ZYK_MESSAGE_WARNING: Tl_Log(__LINE__, __FILE__, LevelUserWarning, "TlLogUserWarn", "%s", text); break;
  case ZYK_MESSAGE_ERROR: Tl_Log(__LINE__, __FILE__, LevelUserError, "TlLogUserError", "%s", text); break;
  default: break;
  }
}

void TopoGeomTool::SetInputInfo() {
  constexpr const char* origin = "Nd::Tools::TopoGeomTool::SetInputInfo";
  const int count = ZykElement_InputCount(element_);
  for (int i = 0; i < count; ++i) {
    ZykPortInfo port{};
    TL_CHECK(ZykElement_InputInfo(element_, i, &port), origin);
    // Inputs already declared are skipped, so a repeat call only adds ports new to the tree. It
    // never removes an input.
    if (FindInput(port.id) != nullptr) continue;
    ToolInputInfo& input = AddInput(port.id);
    input.SetDisplayName(Tl::TlGetText::DGetText("nd", port.displayName));
    input.AddAcceptedDataFormat(static_cast<TlPipe::PipeDataType>(port.dataType), true);
  }
}

void TopoGeomTool::UpdateDynamicOutput(bool& changed, int formatFlag) {
  constexpr const char* origin = "Nd::Tools::TopoGeomTool::UpdateDynamicOutput";
  const std::vector<ZykPortInfo> selected = SelectedOutputs(element_, origin);
  bool any = false;
  // Engine outputs the switches no longer select go first, from the back so the indices stay valid.
  for (size_t i = OutputCount(); i-- > 0;) {
    const ToolOutputInfo& output = OutputAt(i);
    const bool keep = std::any_of(selected.begin(), selected.end(),
                                  [&](const ZykPortInfo& p) { return output.Id() == p.id; });
    // Only outputs marked dynamic are removed, so a static output stays even when no switch
    // selects it.
    if (output.IsDynamic() && !keep) {
      RemoveOutput(i);
      any = true;
    }
  }
  for (const ZykPortInfo& port : selected) {
    if (FindOutputById(port.id) != nullptr) continue;
    ToolOutputInfo& output = AddOutput(port.id);
    output.SetDisplayName(Tl::TlGetText::DGetText("nd", port.displayName));
    // Any nonzero formatFlag sets the format flag.
    output.SetDataFormat(static_cast<TlPipe::PipeDataType>(port.dataType), formatFlag != 0);
    output.SetDynamic(true);
    any = true;
  }
  // changed is overwritten, not combined with its old value, so it reports only what this call
  // changed.
  changed = any;
}

void TopoGeomTool::Process(InputSet& inputs) {
  constexpr const char* origin = "Nd::Tools::TopoGeomTool::Process";
  const int count = std::max(0, ZykElement_InputCount(element_));
  // There is one slot per engine input, in port order. A port with no matching item in the set
  // keeps a null message.
  std::vector<zObject> messages(static_cast<size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    ZykPortInfo port{};
    TL_CHECK(ZykElement_InputInfo(element_, i, &port), origin);
    if (const auto* item = inputs.FindByName(port.id)) messages[static_cast<size_t>(i)] = item->Message(true);
  }
  TL_CHECK(ZykElement_Run(element_, messages.data(), count), origin);
  const int results = ZykElement_ResultCount(element_);
  for (int i = 0; i < results; ++i) {
    const char* id = nullptr;
    zObject raw = nullptr;
    TL_CHECK(ZykElement_Result(element_, i, &id, &raw), origin);
    Tl::Object message(raw);
    ToolOutputInfo* output = FindOutputById(id);
    // A result id with no declared output throws zERROR_NOT_FOUND with that id in the text.
    // Results sent earlier in this loop stay sent.
    if (output == nullptr) TL_THROW_TEXT(zERROR_NOT_FOUND, origin, std::string("the engine has no output ") + id);
    Send(*output, std::move(message), 0);
  }
  // One result or more ends the call, so the fallback below runs only when the engine produced
  // none.
  if (results > 0) return;
  // Nothing simulated (processing off): every output says so with its null message.
  bool anyOutput = false;
  // Only enabled outputs count: if all of them are disabled, the host gets the sync message
  // instead of null messages.
  for (size_t i = 0; i < OutputCount(); ++i) anyOutput = anyOutput || OutputAt(i).IsEnabled();
  if (anyOutput) SendAllNullOutputs();
  else SendScannerToolSyncMsg();
}

void TopoGeomTool::ConvertOlderTool(const char*) {}

void TopoGeomTool::HideOlderParams() {}

} // namespace Nd::Tools
