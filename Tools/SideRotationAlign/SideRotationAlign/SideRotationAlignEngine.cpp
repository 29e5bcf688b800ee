// The tool's traffic with the engine: initialisation of the side rotation tree, values in both
// directions, configuration-file load and save, and the difference-surface switch.
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include "SideRotationAlign.h"

namespace Nd::Tools {
namespace {

constexpr const char* kInitializeOrigin = "Nd::Tools::SideRotationAlignPlugin::Initialize";

void Require(zStatus status, const char* origin) {
  if (status != zOK) TL_THROW(status, origin);
}

bool HasElementMap(ZykElement* element) {
  zArrayList map = ZykElementMapIO_ElementMap(ZykElement_ElementMapIO(element));
  return map != nullptr && zArrayList_Count(map) > 0;
}

// The value item after `command`; null when there is none.
ZykElementItem* ItemAfter(ZykElement* element, int32_t command) {
  return ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(element), command, 0);
}

} // namespace

void SideRotationAlignPlugin::Initialize() {
  commandId = kCommandId;
  ZykElement* element = GetElement();
  if (element == nullptr) TL_THROW(zFAIL, kInitializeOrigin);
  Require(ZykElement_CreateBuildInTree(element, kCommandId), kInitializeOrigin);
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  Require(ZykGlobalParams_SetTimeMeasurement(gp, 0), kInitializeOrigin);
  Require(ZykGlobalParams_UpdateSurfaceOutMode(gp, 1, 0), kInitializeOrigin);
  GetParamAttrs();
  SetInputInfo();
  UpdateElementParams(true);
  UpdateDynamicOutput(dynamicOutput, 0);
}

void SideRotationAlignPlugin::GetParamAttrs() {
  ZykElement* element = GetElement();
  ToolParams& p = parameters;
  p.fileNameList.GetParamAttrs(element);
  p.sensors.GetParamAttrs(element);
  p.axes.GetParamAttrs(element);
  p.frames.GetParamAttrs(element);
  p.cylinder.GetParamAttrs(element);
  GetElementParams();
  UpdateParamAttrs();
}

void SideRotationAlignPlugin::GetElementParams() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ToolParams& p = parameters;
  const bool startEditable = ZykGlobalParams_StartProcessingEditable(gp) != 0;
  if (!startEditable) p.enableProcessing = true;
  p.enableProcessing.UpdateVisibilityIf(!startEditable, Tl::Params::HIDDEN);
  if (!HasElementMap(element)) return;
  // A member whose item the tree lacks stays hidden for the life of the tool.
  if (ZykElementItem* item = ItemAfter(element, kCommandId)) p.samplingStep = ZykElementItem_Sensitivity3(item);
  else p.samplingStep.AddVisibility(Tl::Params::HIDDEN);
  if (ZykElementItem* item = ItemAfter(element, kMarkerItemCommandId))
    p.stickMarkerCount = ZykElementItem_ReferenceItemCount(item);
  else p.stickMarkerCount.AddVisibility(Tl::Params::HIDDEN);
  p.transformFormat.UpdateVisibilityIf(ZykGlobalParams_OutputTransModeEditable(gp) == 0, Tl::Params::HIDDEN);
  p.transformFormat = ZykGlobalParams_OutputTransMode(gp);
  p.outputSurface.UpdateVisibilityIf(ZykGlobalParams_SurfaceOutputDiffEditable(gp) == 0, Tl::Params::HIDDEN);
  p.outputSurface = ZykGlobalParams_SurfaceOutputDiffUsed(gp) != 0;
}

void SideRotationAlignPlugin::UpdateParamAttrs() {
  if (state != 0) return;
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ToolParams& p = parameters;
  // The file operation is read before it runs (and resets itself).
  const int op = p.fileNameList.operation;
  if (op == TgIoCalibrationFileList::OperationSave) {
    p.sensors.SetParamAttrs(element);
    p.cylinder.SetParamAttrs(element);
  }
  // The list logs the engine's message of its file operation itself.
  const bool done = Unrelayed([&] { return p.fileNameList.UpdateParamAttrs(element); });
  // A load takes two refreshes (choose Load, then the file) and answers true for both; only the one
  // that opened the file (and so ended the operation) re-reads, or the first would drop the user's
  // edits that are not in the engine yet.
  const bool loaded = done && op == TgIoCalibrationFileList::OperationLoad &&
                      p.fileNameList.operation != TgIoCalibrationFileList::OperationLoad;
  if (loaded) {
    p.sensors.GetParamAttrs(element);
    p.cylinder.GetParamAttrs(element);
  }
  p.sensors.UpdateParamAttrs(element);
  p.axes.UpdateParamAttrs(element);
  p.frames.UpdateParamAttrs(element);
  UpdateElementParams(false);
  // The difference surface is switched here, while idle, so the outputs matched below are the ones the
  // next input set sends on.
  if (HasElementMap(element)) {
    const int32_t wanted = p.outputSurface ? 1 : 0;
    if (wanted != switchedDifference) ZykGlobalParams_SetSurfaceOutputDiffUsed(gp, wanted);
    switchedDifference = wanted;
  }
  UpdateDynamicOutput(dynamicOutput, 0);
}

void SideRotationAlignPlugin::UpdateElementParams(bool) {}

void SideRotationAlignPlugin::SetParamAttrs() {
  ZykElement* element = GetElement();
  ToolParams& p = parameters;
  p.cylinder.SetParamAttrs(element);
  p.sensors.SetParamAttrs(element);
  p.axes.SetParamAttrs(element);
  p.frames.SetParamAttrs(element);
  SetElementParams();
}

void SideRotationAlignPlugin::SetElementParams() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ToolParams& p = parameters;
  ZykGlobalParams_SetStartProcessing(gp, p.enableProcessing ? 1 : 0, ZykGlobalParams_StartProcessingEditable(gp));
  if (!HasElementMap(element)) return;
  if (ZykElementItem* item = ItemAfter(element, kCommandId)) ZykElementItem_SetSensitivity3(item, p.samplingStep);
  if (ZykElementItem* item = ItemAfter(element, kMarkerItemCommandId))
    ZykElementItem_SetReferenceItemCount(item, static_cast<uint16_t>(p.stickMarkerCount));
  ZykGlobalParams_SetOutputTransMode(gp, p.transformFormat, ZykGlobalParams_OutputTransModeEditable(gp));
  // The switch the declared outputs were matched to: a change made while running waits for the idle
  // refresh that also declares its output.
  ZykGlobalParams_SetSurfaceOutputDiffUsed(gp, switchedDifference >= 0 ? switchedDifference : (p.outputSurface ? 1 : 0));
  p.outputSurface.UpdateVisibilityIf(ZykGlobalParams_SurfaceOutputDiffEditable(gp) == 0, Tl::Params::HIDDEN);
}

} // namespace Nd::Tools
