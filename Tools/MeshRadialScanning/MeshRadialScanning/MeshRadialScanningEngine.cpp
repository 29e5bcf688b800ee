// The tool's traffic with the engine: initialisation of the radial scanning tree, values in both
// directions, the refresh while idle and the output kind's switches. A missing global-parameter handle
// is skipped (nothing is written through it), as a missing sensor configuration is by the structures.
#include <initializer_list>
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include "MeshRadialScanning.h"

namespace Nd::Tools {
namespace {

constexpr const char* kInitializeOrigin = "Nd::Tools::MeshRadialScanningPlugin::Initialize";
constexpr const char* kUpdateElementOrigin = "Nd::Tools::MeshRadialScanningPlugin::UpdateElementParams";
constexpr const char* kSetElementOrigin = "Nd::Tools::MeshRadialScanningPlugin::SetElementParams";

void Require(zStatus status, const char* origin) {
  if (status != zOK) TL_THROW(status, origin);
}

// The item that carries the output kind; null when the element has no map, an empty one or no such item.
ZykElementItem* OutputItem(ZykElement* element) {
  ZykElementMapIO* io = ZykElement_ElementMapIO(element);
  zArrayList map = ZykElementMapIO_ElementMap(io);
  if (map == nullptr || zArrayList_Count(map) == 0) return nullptr;
  return ZykElementMapIO_ItemAfterCommand(io, MeshRadialScanningPlugin::kCommandId, 0);
}

// One output switch: written only while the engine leaves it to the tool.
struct Switch {
  zStatus (*set)(ZykGlobalParams*, int);
  int (*editable)(ZykGlobalParams*);
};
constexpr Switch kSurfaceTransform{ZykGlobalParams_SetSurfaceOutputTransUsed, ZykGlobalParams_SurfaceOutputTransEditable};
constexpr Switch kPointCloud{ZykGlobalParams_SetPointCloudOutputUsed, ZykGlobalParams_PointCloudOutputEditable};
constexpr Switch kMesh{ZykGlobalParams_SetMeshOutputUsed, ZykGlobalParams_MeshOutputEditable};

// Per output kind, the three writes in order.
struct SwitchWrite {
  const Switch* output;
  int on;
};
constexpr SwitchWrite kSwitchTable[3][3] = {
    {{&kSurfaceTransform, 1}, {&kMesh, 0}, {&kPointCloud, 0}},
    {{&kPointCloud, 1}, {&kSurfaceTransform, 0}, {&kMesh, 0}},
    {{&kMesh, 1}, {&kPointCloud, 0}, {&kSurfaceTransform, 0}},
};

} // namespace

void MeshRadialScanningPlugin::Initialize() {
  commandId = kCommandId;
  ZykElement* element = GetElement();
  if (element == nullptr) TL_THROW(zFAIL, kInitializeOrigin);
  Require(ZykElement_CreateBuildInTree(element, kCommandId), kInitializeOrigin);
  if (ZykGlobalParams* gp = ZykElement_GlobalParams(element)) {
    Require(ZykGlobalParams_SetTimeMeasurement(gp, 1), kInitializeOrigin);
    Require(ZykGlobalParams_UpdateSurfaceOutMode(gp, 1, 0), kInitializeOrigin);
  }
  GetParamAttrs();
  SetInputInfo();
  UpdateElementParams(true);
  UpdateDynamicOutput(dynamicOutput, 0);
}

void MeshRadialScanningPlugin::GetParamAttrs() {
  ZykElement* element = GetElement();
  parameters.sensors.GetParamAttrs(element);
  parameters.axes.GetParamAttrs(element);
  parameters.frames.GetParamAttrs(element);
  GetElementParams();
  UpdateParamAttrs();
}

void MeshRadialScanningPlugin::GetElementParams() {
  ZykGlobalParams* gp = ZykElement_GlobalParams(GetElement());
  const bool startEditable = ZykGlobalParams_StartProcessingEditable(gp) != 0;
  if (!startEditable) parameters.enableProcessing = true;
  parameters.enableProcessing.SetUsed(startEditable);
  parameters.storeBcd.SetUsed(ZykGlobalParams_StoreBcdFileEditable(gp) != 0);
}

void MeshRadialScanningPlugin::UpdateParamAttrs() {
  if (state != 0) return;
  ZykElement* element = GetElement();
  ToolParams& p = parameters;
  const bool free = !p.enableProcessing;
  for (Tl::Params::ParamsBase* member : std::initializer_list<Tl::Params::ParamsBase*>{
           &p.fileNameList, &p.sensors, &p.axes, &p.frames, &p.outputMode, &p.storeBcd})
    member->SetUsed(free);
  if (!free) return;

  // The file operation is read before it runs (and resets itself).
  const int op = p.fileNameList.operation;
  if (op == TgIoCalibrationFileList::OperationSave) {
    p.sensors.SetParamAttrs(element);
    p.axes.SetParamAttrs(element);
    p.frames.SetParamAttrs(element);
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
    p.axes.GetParamAttrs(element);
    p.frames.GetParamAttrs(element);
  }
  p.sensors.UpdateParamAttrs(element);
  p.axes.UpdateParamAttrs(element);
  p.frames.UpdateParamAttrs(element);
  UpdateElementParams(false);
  UpdateDynamicOutput(dynamicOutput, 0);
}

void MeshRadialScanningPlugin::UpdateElementParams(bool force) {
  ZykElement* element = GetElement();
  ZykElementItem* item = OutputItem(element);
  if (item == nullptr) return;
  const int32_t wanted = parameters.outputMode;
  // Before its first switch the tool's outputs are the tree's, which the item tells.
  const bool changed = force || ZykElementItem_Sensitivity2(item) != wanted || (switchedOutput >= 0 && switchedOutput != wanted);
  dynamicOutput = changed;
  ZykElementItem_SetSensitivity2(item, wanted);
  if (!changed) return;
  switchedOutput = wanted;
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  if (gp == nullptr || wanted < Heightmap || wanted > Mesh) return;
  for (const SwitchWrite& write : kSwitchTable[wanted])
    if (write.output->editable(gp) == 0) Require(write.output->set(gp, write.on), kUpdateElementOrigin);
}

void MeshRadialScanningPlugin::SetParamAttrs() {
  ZykElement* element = GetElement();
  parameters.sensors.SetParamAttrs(element);
  parameters.axes.SetParamAttrs(element);
  parameters.frames.SetParamAttrs(element);
  SetElementParams();
}

void MeshRadialScanningPlugin::SetElementParams() {
  ZykGlobalParams* gp = ZykElement_GlobalParams(GetElement());
  if (gp == nullptr) return;
  Require(ZykGlobalParams_SetStartProcessing(gp, parameters.enableProcessing ? 1 : 0,
                                             ZykGlobalParams_StartProcessingEditable(gp)),
          kSetElementOrigin);
  Require(ZykGlobalParams_SetStoreBcdFile(gp, parameters.storeBcd ? 1 : 0), kSetElementOrigin);
}

} // namespace Nd::Tools
