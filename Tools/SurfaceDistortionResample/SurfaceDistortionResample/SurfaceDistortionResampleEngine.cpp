// The tool's traffic with the engine: initialisation of the distortion tree, values in both directions,
// the refresh by mode, the output switches and the calibration results.
#include <initializer_list>
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include "SurfaceDistortionResample.h"

namespace Nd::Tools {
namespace {

constexpr const char* kInitializeOrigin = "Nd::Tools::DistortionCorr2dPlugin::Initialize";
constexpr const char* kUpdateElementOrigin = "Nd::Tools::DistortionCorr2dPlugin::UpdateElementParams";
// This is the sensor axis whose scaling is mirrored in the scaling parameter, in both directions.
constexpr int kRAxis = 5;

// Any status other than zOK throws, carrying the given origin.
void Require(zStatus status, const char* origin) {
  if (status != zOK) TL_THROW(status, origin);
}

// The value item after `command`; null when the element has no map, an empty one or no such item.
ZykElementItem* ItemAfter(ZykElement* element, int32_t command) {
  ZykElementMapIO* io = ZykElement_ElementMapIO(element);
  zArrayList map = ZykElementMapIO_ElementMap(io);
  if (map == nullptr || zArrayList_Count(map) == 0) return nullptr;
  return ZykElementMapIO_ItemAfterCommand(io, command, 0);
}

// One output switch: written only while the engine leaves it to the tool.
struct Switch {
  // set writes the output switch; editable returns nonzero while the engine keeps that switch for
  // itself.
  zStatus (*set)(ZykGlobalParams*, int);
  int (*editable)(ZykGlobalParams*);
};
constexpr Switch kSurfaceTransform{ZykGlobalParams_SetSurfaceOutputTransUsed, ZykGlobalParams_SurfaceOutputTransEditable};
constexpr Switch kPointCloud{ZykGlobalParams_SetPointCloudOutputUsed, ZykGlobalParams_PointCloudOutputEditable};
constexpr Switch kMesh{ZykGlobalParams_SetMeshOutputUsed, ZykGlobalParams_MeshOutputEditable};

// When the engine owns the switch, it is left untouched. A set that fails throws with the
// UpdateElementParams origin.
void Write(ZykGlobalParams* gp, const Switch& sw, int value) {
  if (sw.editable(gp) == 0) Require(sw.set(gp, value), kUpdateElementOrigin);
}

} // namespace

// The order of steps matters. It builds the built-in tree for the command, turns off time
// measurement and sets the surface output mode. Then it reads the engine into the parameters,
// which also runs a non-forced UpdateElementParams. Finally, the forced call writes the output
// switches even when the kind looks unchanged. A missing element throws zFAIL.
void DistortionCorr2dPlugin::Initialize() {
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

void DistortionCorr2dPlugin::GetParamAttrs() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  ToolParams& p = parameters;
  p.fileNameList.GetParamAttrs(element);
  p.calibrated.AddVisibility(Tl::Params::HIDDEN);
  // These values come from the global parameters. If both element items exist, GetElementParams
  // below overwrites workingMode with the item's value.
  p.polynOrder = ZykGlobalParams_PolynOrder(gp);
  p.workingMode = ZykGlobalParams_WorkingMode(gp);
  p.useRotationCenter = ZykGlobalParams_RotationCenterUsed(gp) != 0;
  // What the engine holds now: a restarted tool never claims a calibration the engine has no model for.
  p.calibrated = ZykGlobalParams_CalibrationPerformed(gp) != 0;
  p.fileNameList.status.AddVisibility(Tl::Params::HIDDEN);
  // Without a sensor config, scaling and the sensor group keep their earlier values.
  if (sc != nullptr) {
    p.scaling = ZykSensorConfig_AxisScaling(sc, kRAxis);
    p.sensor.GetParamAttrs(sc, 0, ZykGlobalParams_SupportedSensorType(gp));
  }
  GetElementParams();
  UpdateParamAttrs();
}

// If the engine does not let the tool start processing, enableProcessing is forced on and hidden.
// The output kind, mode and search width are read only when both items exist; otherwise they keep
// their current values.
void DistortionCorr2dPlugin::GetElementParams() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ToolParams& p = parameters;
  const bool startEditable = ZykGlobalParams_StartProcessingEditable(gp) != 0;
  if (!startEditable) p.enableProcessing = true;
  p.enableProcessing.UpdateVisibilityIf(!startEditable, Tl::Params::HIDDEN);
  ZykElementItem* a = ItemAfter(element, kCommandId);
  ZykElementItem* b = ItemAfter(element, kItemCommandId);
  if (a == nullptr || b == nullptr) return;
  p.outputSurface = ZykElementItem_Sensitivity2(a);
  p.workingMode = ZykElementItem_Sensitivity1(b);
  p.searchWidth = ZykElementItem_Sensitivity2(b);
}

void DistortionCorr2dPlugin::UpdateParamAttrs() {
  // This does nothing while starting, running or stopping (state 1 to 3). Refreshes apply only
  // while the tool is idle.
  if (state != 0) return;
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  ToolParams& p = parameters;
  // The file operation is read before it runs (and resets itself).
  const int op = p.fileNameList.operation;
  // Before the list saves, the sensor values are written into the sensor config, so the saved file
  // holds the current mode, X coordinate and Z angle.
  if (op == TgIoCalibrationFileList::OperationSave && sc != nullptr) {
    ZykSensorConfig_SetSensorMode(sc, 0, p.sensor.SensorMode);
    ZykSensorConfig_SetSensorCoordX(sc, p.sensor.affineCoord.OriginX, 0);
    ZykSensorConfig_SetSensorCoordC(sc, p.sensor.affineCoord.AngleZ, 0);
  }
  // The list logs the engine's message of its file operation itself.
  const bool done = Unrelayed([&] { return p.fileNameList.UpdateParamAttrs(element); });
  // A load takes two refreshes (choose Load, then the file) and answers true for both; only the one that
  // opened the file (and so ended the operation) re-reads the calibration.
  const bool loaded = done && op == TgIoCalibrationFileList::OperationLoad &&
                      p.fileNameList.operation != TgIoCalibrationFileList::OperationLoad;
  // After a completed load, every calibration value is read back from the engine and the tool is
  // marked calibrated.
  if (loaded) {
    if (sc != nullptr) p.sensor.GetParamAttrs(sc, 0, ZykGlobalParams_SupportedSensorType(gp));
    p.checkBoardWidth = ZykGlobalParams_BoardWidth(gp);
    p.uncertainty = ZykGlobalParams_CalibDeviation(gp);
    if (sc != nullptr) p.scaling = ZykSensorConfig_AxisScaling(sc, kRAxis);
    const ZykVector3d scale = ZykGlobalParams_WorkingScale(gp);
    p.scaleX = scale.X;
    p.scaleY = scale.Y;
    p.outputWidth = ZykGlobalParams_PolynRangeX(gp);
    p.outputLength = ZykGlobalParams_PolynRangeY(gp);
    p.radius = ZykGlobalParams_PolynRadius(gp);
    p.calibrated = true;
  }
  // Not forced: the switches are rewritten only if the output kind changed since they were last
  // written.
  UpdateElementParams(false);
  UpdateDynamicOutput(dynamicOutput, 1);
}

void DistortionCorr2dPlugin::UpdateElementParams(bool force) {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ToolParams& p = parameters;
  // heightmap is taken before Alignment forces PointCloud. This only matters for visibility, which
  // needs Resampling.
  const bool heightmap = p.outputSurface == Heightmap;
  const bool alignment = p.workingMode == Alignment, resampling = p.workingMode == Resampling;
  if (alignment) p.outputSurface = PointCloud;
  // All members are shown only while processing is off. For example, Resampling with Heightmap
  // shows the scales and output sizes, while Alignment shows the sensor, file list, polynomial and
  // board values instead.
  const bool free = !p.enableProcessing;
  using Tl::Params::HIDDEN;
  p.workingMode.UpdateVisibilityIf(!free, HIDDEN);
  using Members = std::initializer_list<Tl::Params::ParamsBase*>;
  for (Tl::Params::ParamsBase* m : Members{&p.useRotationCenter, &p.outputSurface})
    m->UpdateVisibilityIf(!(free && resampling), HIDDEN);
  for (Tl::Params::ParamsBase* m : Members{&p.scaleX, &p.scaleY, &p.outputWidth, &p.outputLength})
    m->UpdateVisibilityIf(!(free && resampling && heightmap), HIDDEN);
  for (Tl::Params::ParamsBase* m : Members{&p.sensor, &p.fileNameList, &p.polynOrder, &p.searchWidth, &p.checkBoardWidth,
                                           &p.scaling, &p.uncertainty, &p.radius})
    m->UpdateVisibilityIf(!(free && alignment), HIDDEN);
  // The file list's status is always hidden.
  p.fileNameList.status.UpdateVisibilityIf(true, HIDDEN);

  ZykElementItem* a = ItemAfter(element, kCommandId);
  if (a == nullptr) return;
  const int32_t wanted = p.outputSurface;
  // On the first call, switchedOutput is -1, so the switches are written. A later call with the
  // same kind, for example 1 again, writes nothing and sets dynamicOutput to false for
  // UpdateDynamicOutput.
  const bool changed = force || switchedOutput != wanted;
  dynamicOutput = changed;
  if (!changed) return;
  ZykElementItem_SetSensitivity2(a, wanted);
  switchedOutput = wanted;
  // This reads back the value just set in the item. Values 0, 1 and 2 turn on exactly one switch
  // each. Any other value writes no switch, but it is still recorded in switchedOutput.
  switch (ZykElementItem_Sensitivity2(a)) {
  case 0:
    Write(gp, kSurfaceTransform, 1);
    Write(gp, kPointCloud, 0);
    Write(gp, kMesh, 0);
    break;
  case 1:
    Write(gp, kSurfaceTransform, 0);
    Write(gp, kPointCloud, 1);
    Write(gp, kMesh, 0);
    break;
  case 2:
    Write(gp, kSurfaceTransform, 0);
    Write(gp, kPointCloud, 0);
    Write(gp, kMesh, 1);
    break;
  default:
    break;
  }
}

// calibrated always mirrors the engine. The other results are read only after an Alignment run
// with processing on.
void DistortionCorr2dPlugin::GetCalibrationResults() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  ToolParams& p = parameters;
  const bool performed = ZykGlobalParams_CalibrationPerformed(gp) != 0;
  p.calibrated = performed;
  if (!performed || p.workingMode != Alignment || !p.enableProcessing) return;
  p.radius = ZykGlobalParams_PolynRadius(gp);
  p.checkBoardWidth = ZykGlobalParams_BoardWidth(gp);
  p.uncertainty = ZykGlobalParams_CalibDeviation(gp);
  // Without a sensor config, scaling and the sensor values are not read.
  if (sc == nullptr) return;
  p.scaling = ZykSensorConfig_AxisScaling(sc, kRAxis);
  p.sensor.GetParamAttrs(sc, 0, ZykGlobalParams_SupportedSensorType(gp));
}

// This writes the scales, ranges, calibrated flag and axis scaling, then the element values.
// Execute calls it before each Process.
void DistortionCorr2dPlugin::SetParamAttrs() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  const ToolParams& p = parameters;
  ZykGlobalParams_SetWorkingScaleX(gp, p.scaleX);
  ZykGlobalParams_SetWorkingScaleY(gp, p.scaleY);
  ZykGlobalParams_SetPolynRangeX(gp, p.outputWidth);
  ZykGlobalParams_SetPolynRangeY(gp, p.outputLength);
  ZykGlobalParams_SetCalibrationPerformed(gp, p.calibrated ? 1 : 0);
  if (sc != nullptr) ZykSensorConfig_SetAxisScaling(sc, kRAxis, p.scaling);
  SetElementParams();
}

void DistortionCorr2dPlugin::SetElementParams() {
  ZykElement* element = GetElement();
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  ToolParams& p = parameters;
  // Each setter is given the engine's editability flag along with the value.
  ZykGlobalParams_SetStartProcessing(gp, p.enableProcessing ? 1 : 0, ZykGlobalParams_StartProcessingEditable(gp));
  if (sc != nullptr) p.sensor.SetParamAttrs(sc, 0);
  ZykGlobalParams_SetPolynOrder(gp, p.polynOrder);
  ZykGlobalParams_SetRotationCenterUsed(gp, p.useRotationCenter ? 1 : 0, ZykGlobalParams_RotationCenterEditable(gp));
  ZykGlobalParams_SetWorkingMode(gp, p.workingMode, ZykGlobalParams_WorkingModeEditable(gp));
  // Without both items, the output kind and search width are not written. The working mode already
  // went in through the global parameters.
  ZykElementItem* a = ItemAfter(element, kCommandId);
  ZykElementItem* b = ItemAfter(element, kItemCommandId);
  if (a == nullptr || b == nullptr) return;
  ZykElementItem_SetSensitivity2(a, p.outputSurface);
  ZykElementItem_SetSensitivity2(b, p.searchWidth);
}

} // namespace Nd::Tools
