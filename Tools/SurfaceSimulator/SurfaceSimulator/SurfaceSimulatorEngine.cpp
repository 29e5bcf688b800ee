// The simulator's traffic with the engine: initialisation of the simulator tree, values in both
// directions, the parameter refresh and the output mode's switches.
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include "SurfaceSimulator.h"

namespace Nd::Tools {
namespace {

constexpr const char* kInitializeOrigin = "Nd::Tools::SurfaceSimulatorPlugin::Initialize";
constexpr const char* kUpdateElementOrigin = "Nd::Tools::SurfaceSimulatorPlugin::UpdateElementParams";

// Any status other than zOK becomes a thrown exception naming the origin, so a sequence of Require
// calls stops at the first failing engine call.
void Require(zStatus status, const char* origin) {
  if (status != zOK) TL_THROW(status, origin);
}

// The item that carries the output mode; null when the element has no map or the map no such item.
ZykElementItem* OutputModeItem(ZykElement* element, int32_t command) {
  // Returns null when the element has no map or the map is empty; otherwise it returns the map's
  // item for the command, or null if the map has none.
  ZykElementMapIO* io = ZykElement_ElementMapIO(element);
  zArrayList map = ZykElementMapIO_ElementMap(io);
  if (map == nullptr || zArrayList_Count(map) == 0) return nullptr;
  return ZykElementMapIO_ItemAfterCommand(io, command, 0);
}

bool HasElementMap(ZykElement* element) {
  zArrayList map = ZykElementMapIO_ElementMap(ZykElement_ElementMapIO(element));
  return map != nullptr && zArrayList_Count(map) != 0;
}

// One output switch: written only while the engine leaves it to the tool.
struct Switch {
  // Pairs each output switch's setter with the query that decides whether the tool may write it.
  zStatus (*set)(ZykGlobalParams*, int);
  int (*editable)(ZykGlobalParams*);
};
constexpr Switch kMeshOutput{ZykGlobalParams_SetMeshOutputUsed, ZykGlobalParams_MeshOutputEditable};
constexpr Switch kSurfaceTransform{ZykGlobalParams_SetSurfaceOutputTransUsed, ZykGlobalParams_SurfaceOutputTransEditable};
constexpr Switch kPointCloud{ZykGlobalParams_SetPointCloudOutputUsed, ZykGlobalParams_PointCloudOutputEditable};
constexpr Switch kArrayedHeightmap{ZykGlobalParams_SetUseArrayedHeightmap, ZykGlobalParams_UseArrayedHeightmapEditable};
constexpr Switch kArrayedRawSurface{ZykGlobalParams_SetUseArrayedRawSurface, ZykGlobalParams_UseArrayedRawSurfaceEditable};

// The switch is written only when its query returns 0; a failing write throws with the
// UpdateElementParams origin.
void Write(ZykGlobalParams* gp, const Switch& sw, int value) {
  if (sw.editable(gp) == 0) Require(sw.set(gp, value), kUpdateElementOrigin);
}

} // namespace

// Order matters: the element must exist (zFAIL otherwise), the built-in tree for command 7052 must
// exist before any item is looked up, and the global defaults (mesh output and both arrayed
// outputs on) are set before the engine is read back. If the element has no global parameters,
// those defaults are skipped without error.
void SurfaceSimulatorPlugin::Initialize() {
  commandId = kCommandId;
  ZykElement* element = GetElement();
  if (element == nullptr) TL_THROW(zFAIL, kInitializeOrigin);
  Require(ZykElement_CreateBuildInTree(element, kCommandId), kInitializeOrigin);
  if (ZykGlobalParams* gp = ZykElement_GlobalParams(element)) {
    Require(ZykGlobalParams_SetTimeMeasurement(gp, 0), kInitializeOrigin);
    Require(ZykGlobalParams_SetUseArrayedHeightmap(gp, 1), kInitializeOrigin);
    Require(ZykGlobalParams_SetUseArrayedRawSurface(gp, 1), kInitializeOrigin);
    Require(ZykGlobalParams_SetMeshOutputUsed(gp, 1), kInitializeOrigin);
    Require(ZykGlobalParams_UpdateSurfaceOutMode(gp, 1, 0), kInitializeOrigin);
  }
  // The engine's output mode is read into outputMode first, so the forced UpdateElementParams
  // below writes the engine's own mode back and sets its output switches to match.
  GetParamAttrs();
  SetInputInfo();
  UpdateElementParams(true);
  UpdateDynamicOutput(dynamicOutput, 0);
}

// Copies the engine's values into the four groups and the element-level values, then refreshes
// which parameters are shown (only while idle).
void SurfaceSimulatorPlugin::GetParamAttrs() {
  ZykElement* element = GetElement();
  parameters.sensors.GetParamAttrs(element);
  parameters.body.GetParamAttrs(element);
  parameters.simulator.GetParamAttrs(element);
  parameters.axes.GetParamAttrs(element);
  GetElementParams();
  UpdateParamAttrs();
}

void SurfaceSimulatorPlugin::GetElementParams() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  // When the engine does not let the tool start processing, processing is shown as on and hidden
  // from the user.
  const bool startEditable = ZykGlobalParams_StartProcessingEditable(gp) != 0;
  if (!startEditable) parameters.enableProcessing = true;
  parameters.enableProcessing.SetUsed(startEditable);
  // Without a map, outputMode and both BCD flags keep whatever they had before.
  if (!HasElementMap(element)) return;
  if (ZykElementItem* item = OutputModeItem(element, commandId))
    parameters.outputMode = static_cast<ProcessingMode>(ZykElementItem_Sensitivity2(item));
  parameters.storeBcd.SetUsed(ZykGlobalParams_StoreBcdFileEditable(gp) != 0);
  parameters.useMeshViewer.SetUsed(ZykGlobalParams_UseBcdViewerEditable(gp) != 0 && ZykGlobalParams_BcdViewerExists(gp) != 0);
}

// Refreshes nothing unless the tool is idle. Example: with enableProcessing on, free is false, so
// every configuration group and the output mode are greyed out, and storeBcd is hidden whatever
// the engine allows.
void SurfaceSimulatorPlugin::UpdateParamAttrs() {
  if (state != 0) return;
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ToolParams& p = parameters;
  const bool free = !p.enableProcessing;
  for (Tl::Params::ParamsBase* member : std::initializer_list<Tl::Params::ParamsBase*>{
           &p.externFile, &p.fileNameList, &p.sensors, &p.body, &p.simulator, &p.axes, &p.outputMode})
    member->SetUsed(free);
  p.storeBcd.SetUsed(free && ZykGlobalParams_StoreBcdFileEditable(gp) != 0);
  p.useMeshViewer.SetUsed(free && ZykGlobalParams_UseBcdViewerEditable(gp) != 0 && ZykGlobalParams_BcdViewerExists(gp) != 0);

  // The file operation is read before it runs (and resets itself).
  const int op = p.fileNameList.operation;
  // On Save, sensors and body are written into the engine first, so the saved file holds the
  // user's current edits.
  if (op == TgIoCalibrationFileList::OperationSave) {
    p.sensors.SetParamAttrs(element);
    p.body.SetParamAttrs(element);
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
    p.body.GetParamAttrs(element);
  }
  // Each group refreshes its attributes after any reload above, so what it shows matches the
  // engine.
  p.simulator.UpdateParamAttrs();
  p.body.UpdateParamAttrs();
  p.sensors.UpdateParamAttrs(element);
  p.externFile.UpdateParamAttrs(element);
  p.axes.UpdateParamAttrs(element);
  // The arrayed flag is pushed to the engine on every refresh, not only when it changes.
  ZykGlobalParams_SetEnableUseArrayedData(gp, p.useArrayedSurface ? 1 : 0);
  // Not forced: the output mode and its switches are written only if the engine's mode differs
  // from outputMode.
  UpdateElementParams(false);
  UpdateDynamicOutput(dynamicOutput, 0);
}

// Writes outputMode into the item's Sensitivity2 and sets the output switches to match; it reads
// the mode back after writing, and a value above 8 (a negative one too, through the unsigned cast)
// leaves the switches as they were.
void SurfaceSimulatorPlugin::UpdateElementParams(bool force) {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  if (!HasElementMap(element)) return;
  ZykElementItem* item = OutputModeItem(element, commandId);
  if (item == nullptr) return;
  const int32_t wanted = parameters.outputMode;
  if (!force && ZykElementItem_Sensitivity2(item) == wanted) return;
  ZykElementItem_SetSensitivity2(item, wanted);
  const auto mode = static_cast<uint32_t>(ZykElementItem_Sensitivity2(item));
  if (mode > 8) return;
  const bool arrayed = parameters.useArrayedSurface;
  // Mode 0 (mesh): only the mesh output is switched on.
  if (mode == 0) {
    Write(gp, kMeshOutput, 1);
    Write(gp, kSurfaceTransform, 0);
    Write(gp, kPointCloud, 0);
    Write(gp, kArrayedHeightmap, 0);
    Write(gp, kArrayedRawSurface, 0);
  } else if (mode <= 4) {
    Write(gp, kMeshOutput, 0);
    Write(gp, kSurfaceTransform, 0);
    Write(gp, kArrayedHeightmap, 0);
    Write(gp, kPointCloud, arrayed ? 0 : 1);
    Write(gp, kArrayedRawSurface, arrayed ? 1 : 0);
  } else {
    Write(gp, kMeshOutput, 0);
    Write(gp, kPointCloud, 0);
    Write(gp, kArrayedRawSurface, 0);
    Write(gp, kArrayedHeightmap, arrayed ? 1 : 0);
    Write(gp, kSurfaceTransform, arrayed ? 0 : 1);
  }
}

// The reverse of GetParamAttrs: the tool's values go into the engine's four groups and element
// values; Execute calls it before each Process.
void SurfaceSimulatorPlugin::SetParamAttrs() {
  ZykElement* element = GetElement();
  parameters.sensors.SetParamAttrs(element);
  parameters.body.SetParamAttrs(element);
  parameters.simulator.SetParamAttrs(element);
  parameters.axes.SetParamAttrs(element);
  SetElementParams();
}

void SurfaceSimulatorPlugin::SetElementParams() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  // The engine's own editable flag is passed back unchanged with the start value.
  ZykGlobalParams_SetStartProcessing(gp, parameters.enableProcessing ? 1 : 0, ZykGlobalParams_StartProcessingEditable(gp));
  ZykGlobalParams_SetStoreBcdFile(gp, parameters.storeBcd ? 1 : 0);
  ZykGlobalParams_SetUseBcdViewerEnabled(gp, parameters.useMeshViewer ? 1 : 0);
  // Without a map the output mode is not written, though the start and BCD flags above already
  // were.
  if (!HasElementMap(element)) return;
  // Only the mode itself is written here; the output switches are set only by UpdateElementParams.
  if (ZykElementItem* item = OutputModeItem(element, commandId)) ZykElementItem_SetSensitivity2(item, parameters.outputMode);
}

} // namespace Nd::Tools
