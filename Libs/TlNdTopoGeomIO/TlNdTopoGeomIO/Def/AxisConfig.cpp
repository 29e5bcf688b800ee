// TgIoAxisConfig: the motion axes of the engine's sensor configuration. No engine status is tested here.
#include "AxisConfig.h"
#include "TgIoSupport.h"

namespace TgIoAxisConfig {
namespace {

// Ten texts, indexed by engine axis. ForEachAxis has members only for indices 0 to 8, so index 9
// can be offered as an option but has no structure to show.
constexpr const char* kAxisTexts[10] = {"Axis X", "Axis Y", "Axis Z", "Axis Rx", "Axis Ry",
                                        "Axis RZ", "Axis X1", "Axis X2", "Axis YY", "Sensor Y Axis"};

// The nine axis members with their keys, in engine axis order (the text of axis i is kAxisTexts[i]).
template <class F> void ForEachAxis(AxesParams& a, F&& f) {
  f(a.axisX, "axisX", 0);
  f(a.axisY, "axisY", 1);
  f(a.axisZ, "axisZ", 2);
  f(a.axisRX, "axisRX", 3);
  f(a.axisRY, "axisRY", 4);
  f(a.axisRZ, "axisRZ", 5);
  f(a.axisX1, "axisX1", 6);
  f(a.axisX2, "axisX2", 7);
  f(a.axisYY, "axisYY", 8);
}

} // namespace

// Registers each value with its key and label. `id` only carries the engine index and is hidden.
MoveAxisParams::MoveAxisParams() {
  TgIo::Register(*this, axisUsed, "axisUsed", "Axis Used");
  TgIo::Register(*this, start, "start", "Start Position");
  TgIo::Register(*this, end, "end", "End Position");
  TgIo::Register(*this, zeroPos, "zeroPos", "Zero Position");
  TgIo::Register(*this, step, "step", "Step");
  TgIo::Register(*this, angleA, "angleA", "Tilted Angle");
  TgIo::Register(*this, angleB, "angleB", "Direction Angle");
  TgIo::Register(*this, orderIndex, "orderIndex", "Axis Order");
  TgIo::Register(*this, scaling, "scaling", "Scaling");
  TgIo::Register(*this, id, "id", "id");
  for (auto* member : {&start, &end, &zeroPos, &step}) TgIo::SetUnits(*member, "mm");
  for (auto* member : {&angleA, &angleB}) TgIo::SetUnits(*member, "deg");
  id.AddVisibility(Tl::Params::HIDDEN);
}

// Copies engine axis `axisIndex` into the values, then updates visibility, which also writes the
// values back to the engine.
void MoveAxisParams::GetParamAttrs(ZykElement* element, int axisIndex) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  // Set first, because every engine call below selects the axis by `id`.
  id = axisIndex;
  // When the engine does not let `axisUsed` be edited, it is taken as true rather than read.
  axisUsed = ZykSensorConfig_AxisUsedEditable(config) != 0 ? ZykSensorConfig_AxisUsed(config, id) != 0 : true;
  start = ZykSensorConfig_AxisStartPosition(config, id);
  end = ZykSensorConfig_AxisEndPosition(config, id);
  zeroPos = ZykSensorConfig_AxisZeroPosition(config, id);
  step = ZykSensorConfig_AxisStep(config, id);
  // Only the angles A and B of the placement are kept for a linear axis; its X, Y and Z are not.
  const BodyCoordRecord placement = ZykSensorConfig_AxisCoordinate(config, id);
  angleA = placement.A;
  angleB = placement.B;
  orderIndex = ZykSensorConfig_AxisOrderIndex(config, id);
  scaling = ZykSensorConfig_AxisScaling(config, id);
  const bool rotary = axisIndex >= 3 && axisIndex <= 5;
  // Indices 3 to 5 get degrees and all others millimetres, replacing the units the constructor
  // set.
  for (auto* member : {&start, &end, &zeroPos, &step}) member->SetUnits(Nd::Tools::NdText(rotary ? "deg" : "mm"));
  UpdateParamAttrs(element);
}

// Writes every value, shown or not, to the axis `id`, which GetParamAttrs must already have set.
void MoveAxisParams::SetParamAttrs(ZykElement* element) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  ZykSensorConfig_SetAxisUsed(config, id, axisUsed ? 1 : 0);
  ZykSensorConfig_SetAxisStartPosition(config, id, start);
  ZykSensorConfig_SetAxisEndPosition(config, id, end);
  ZykSensorConfig_SetAxisZeroPosition(config, id, zeroPos);
  ZykSensorConfig_SetAxisStep(config, id, step);
  ZykSensorConfig_SetAxisCoordinateA(config, id, angleA);
  ZykSensorConfig_SetAxisCoordinateB(config, id, angleB);
  ZykSensorConfig_SetAxisOrderIndex(config, id, orderIndex);
  ZykSensorConfig_SetAxisScaling(config, id, scaling);
}

void MoveAxisParams::UpdateParamAttrs(ZykElement* element) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  const bool usedEditable = ZykSensorConfig_AxisUsedEditable(config) != 0;
  TgIo::Show(axisUsed, usedEditable);
  // The other fields follow whether `axisUsed` is shown, not its value. When `axisUsed` is not
  // editable, each field is gated only by its own editability.
  const bool shown = !usedEditable || TgIo::Shown(axisUsed);
  TgIo::Show(start, ZykSensorConfig_AxisStartPositionEditable(config) != 0 && shown);
  TgIo::Show(end, ZykSensorConfig_AxisEndPositionEditable(config) != 0 && shown);
  TgIo::Show(zeroPos, ZykSensorConfig_AxisZeroPositionEditable(config) != 0 && shown);
  TgIo::Show(step, ZykSensorConfig_AxisStepEditable(config) != 0 && shown);
  // A and B share one editability flag.
  const bool direction = ZykSensorConfig_AxisDirectionEditable(config) != 0 && shown;
  TgIo::Show(angleA, direction);
  TgIo::Show(angleB, direction);
  TgIo::Show(orderIndex, ZykSensorConfig_AxisOrderEditable(config) != 0 && shown);
  TgIo::Show(scaling, ZykSensorConfig_AxisScalingEditable(config) != 0 && shown);
  // Every visibility update ends by writing the current values to the engine.
  SetParamAttrs(element);
}

RotateAxisParams::RotateAxisParams() {
  TgIo::Register(*this, axisUsed, "axisUsed", "Axis Used");
  TgIo::Register(*this, start, "start", "Start Position");
  TgIo::Register(*this, end, "end", "End Position");
  TgIo::Register(*this, zeroPos, "zeroPos", "Zero Position");
  TgIo::Register(*this, step, "step", "Step");
  TgIo::Register(*this, posX, "posX", "Position X");
  TgIo::Register(*this, posY, "posY", "Position Y");
  TgIo::Register(*this, posZ, "posZ", "Position Z");
  TgIo::Register(*this, angleA, "angleA", "Tilted Angle");
  TgIo::Register(*this, angleB, "angleB", "Direction Angle");
  TgIo::Register(*this, orderIndex, "orderIndex", "Order");
  TgIo::Register(*this, scaling, "scaling", "Scaling");
  TgIo::Register(*this, id, "id", "id");
  id.AddVisibility(Tl::Params::HIDDEN);
}

// Unlike MoveAxisParams, `axisUsed` is always read from the engine, and the X, Y and Z of the
// placement are kept too. This method does not update visibility itself.
void RotateAxisParams::GetParamAttrs(ZykElement* element, int axisIndex) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  id = axisIndex;
  axisUsed = ZykSensorConfig_AxisUsed(config, id) != 0;
  start = ZykSensorConfig_AxisStartPosition(config, id);
  end = ZykSensorConfig_AxisEndPosition(config, id);
  zeroPos = ZykSensorConfig_AxisZeroPosition(config, id);
  step = ZykSensorConfig_AxisStep(config, id);
  const BodyCoordRecord placement = ZykSensorConfig_AxisCoordinate(config, id);
  angleA = placement.A;
  angleB = placement.B;
  posX = placement.X;
  posY = placement.Y;
  posZ = placement.Z;
  orderIndex = ZykSensorConfig_AxisOrderIndex(config, id);
  scaling = ZykSensorConfig_AxisScaling(config, id);
}

void RotateAxisParams::SetParamAttrs(ZykElement* element) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  ZykSensorConfig_SetAxisUsed(config, id, axisUsed ? 1 : 0);
  ZykSensorConfig_SetAxisStartPosition(config, id, start);
  ZykSensorConfig_SetAxisEndPosition(config, id, end);
  ZykSensorConfig_SetAxisZeroPosition(config, id, zeroPos);
  ZykSensorConfig_SetAxisStep(config, id, step);
  ZykSensorConfig_SetAxisCoordinateA(config, id, angleA);
  ZykSensorConfig_SetAxisCoordinateB(config, id, angleB);
  ZykSensorConfig_SetAxisCoordinateX(config, id, posX);
  ZykSensorConfig_SetAxisCoordinateY(config, id, posY);
  ZykSensorConfig_SetAxisCoordinateZ(config, id, posZ);
  ZykSensorConfig_SetAxisOrderIndex(config, id, orderIndex);
  ZykSensorConfig_SetAxisScaling(config, id, scaling);
}

void RotateAxisParams::UpdateParamAttrs(ZykElement* element) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  TgIo::Show(axisUsed, ZykSensorConfig_AxisUsedEditable(config) != 0);
  // Unlike MoveAxisParams, every field below follows Shown(axisUsed), even when `axisUsed` has
  // just been hidden for not being editable.
  const bool shown = TgIo::Shown(axisUsed);
  TgIo::Show(start, ZykSensorConfig_AxisStartPositionEditable(config) != 0 && shown);
  TgIo::Show(end, ZykSensorConfig_AxisEndPositionEditable(config) != 0 && shown);
  TgIo::Show(zeroPos, ZykSensorConfig_AxisZeroPositionEditable(config) != 0 && shown);
  TgIo::Show(step, ZykSensorConfig_AxisStepEditable(config) != 0 && shown);
  const bool direction = ZykSensorConfig_AxisDirectionEditable(config) != 0 && shown;
  TgIo::Show(angleA, direction);
  TgIo::Show(angleB, direction);
  TgIo::Show(posX, ZykSensorConfig_AxisLocationXEditable(config) != 0 && shown);
  TgIo::Show(posY, ZykSensorConfig_AxisLocationYEditable(config) != 0 && shown);
  TgIo::Show(posZ, ZykSensorConfig_AxisLocationZEditable(config) != 0 && shown);
  TgIo::Show(orderIndex, ZykSensorConfig_AxisOrderEditable(config) != 0 && shown);
  TgIo::Show(scaling, ZykSensorConfig_AxisScalingEditable(config) != 0 && shown);
  // As for linear axes, updating visibility writes the values to the engine.
  SetParamAttrs(element);
}

// Every axis starts hidden; UpdateParamAttrs shows only the one `operation` selects.
AxesParams::AxesParams() {
  TgIo::Register(*this, operation, "operation", "Axis Parameters", false);
  ForEachAxis(*this, [&](Tl::Params::Group& axis, const char* key, int index) {
    TgIo::Register(*this, axis, key, kAxisTexts[index]);
    axis.AddVisibility(Tl::Params::HIDDEN);
  });
}

// Rebuilds the options: -1 first, then each index whose bit is set in the engine's mask. For
// example, mask 0b101 gives -1, 0 ("Axis X") and 2 ("Axis Z"). The current selection is kept as it
// is.
void AxesParams::GetParamAttrs(ZykElement* element) {
  const unsigned allowed = ZykSensorConfig_AllowedAxes(ZykElement_SensorConfig(element));
  operation.ClearOptions();
  operation.AddOption(-1, Nd::Tools::NdText("Select Axis"));
  for (int i = 0; i < 10; ++i)
    if ((allowed & (1u << i)) != 0) operation.AddOption(i, Nd::Tools::NdText(kAxisTexts[i]));
  // Every axis is read, selected or not, and each linear axis writes its values straight back
  // through its own update.
  ForEachAxis(*this, [&](auto& axis, const char*, int index) { axis.GetParamAttrs(element, index); });
  UpdateParamAttrs(element);
}

void AxesParams::SetParamAttrs(ZykElement* element) {
  // While the engine reports processing started, nothing is written.
  if (ZykGlobalParams_StartProcessing(ZykElement_GlobalParams(element)) != 0) return;
  // All nine axes are written, whichever one is shown.
  ForEachAxis(*this, [&](auto& axis, const char*, int) { axis.SetParamAttrs(element); });
}

void AxesParams::UpdateParamAttrs(ZykElement* element) {
  ForEachAxis(*this, [&](auto& axis, const char*, int index) {
    // Only the axis whose index equals `operation` is shown, so -1 shows none. Only that axis is
    // updated, which also writes it to the engine.
    TgIo::Show(axis, operation == index);
    if (TgIo::Shown(axis)) axis.UpdateParamAttrs(element);
  });
}

} // namespace TgIoAxisConfig
