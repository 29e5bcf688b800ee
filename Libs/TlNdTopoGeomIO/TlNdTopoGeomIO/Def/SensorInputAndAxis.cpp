// TgIoSensorConfig::InputStreamParams and SensorAxisParams: small per-sensor structures whose members
// follow the engine's editability answers.
#include "SensorConfig.h"
#include <Tl/Exception.h>
#include "TgIoSupport.h"

namespace TgIoSensorConfig {

InputStreamParams::InputStreamParams() {
  TgIo::Register(*this, xReversed, "xReversed", "X Reversed");
  TgIo::Register(*this, yReversed, "yReversed", "Y Reversed");
  TgIo::Register(*this, zReversed, "zReversed", "Z Reversed");
  TgIo::Register(*this, xOffset, "xOffset", "X Offset");
  TgIo::Register(*this, xWidth, "xWidth", "X Field of View");
  TgIo::Register(*this, xStart, "xStart", "X Start");
  // Only the three lengths get "mm"; the reversal flags carry no unit.
  for (auto* member : {&xOffset, &xWidth, &xStart}) TgIo::SetUnits(*member, "mm");
}

void InputStreamParams::GetParamAttrs(ZykSensorConfig* config, int index) {
  // The engine's integer flags become bool by != 0. Each member's visibility comes from a
  // config-wide edit flag that is asked without the sensor index.
  xReversed = ZykSensorConfig_SensorXReversed(config, index) != 0;
  TgIo::Show(xReversed, ZykSensorConfig_EditXReversed(config) != 0);
  yReversed = ZykSensorConfig_SensorYReversed(config, index) != 0;
  TgIo::Show(yReversed, ZykSensorConfig_EditYReversed(config) != 0);
  zReversed = ZykSensorConfig_SensorZReversed(config, index) != 0;
  TgIo::Show(zReversed, ZykSensorConfig_EditZReversed(config) != 0);
  xOffset = ZykSensorConfig_SensorOffsetX(config, index);
  TgIo::Show(xOffset, ZykSensorConfig_EditOffsetX(config) != 0);
  // The width member is filled from the engine's X range.
  xWidth = ZykSensorConfig_SensorXRange(config, index);
  TgIo::Show(xWidth, ZykSensorConfig_EditXRange(config) != 0);
  xStart = ZykSensorConfig_SensorStartX(config, index);
  // xStart is shown by the same XRange edit flag as xWidth; no edit flag of its own is asked.
  TgIo::Show(xStart, ZykSensorConfig_EditXRange(config) != 0);
}

void InputStreamParams::SetParamAttrs(ZykSensorConfig* config, int index) {
  constexpr const char* origin = "TgIoSensorConfig::InputStreamParams::SetParamAttrs";
  // Bools go back as 1 or 0. These writers take (config, value, index), the reverse of the axis
  // writers below.
  TL_CHECK(ZykSensorConfig_SetSensorXReversed(config, xReversed ? 1 : 0, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorYReversed(config, yReversed ? 1 : 0, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorZReversed(config, zReversed ? 1 : 0, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorOffsetX(config, xOffset, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorXRange(config, xWidth, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorStartX(config, xStart, index), origin);
}

// Does nothing for any config or index.
void InputStreamParams::UpdateParamAttrs(ZykSensorConfig*, int) {}

SensorAxisParams::SensorAxisParams() {
  TgIo::Register(*this, axisUsed, "axisUsed", "Axis Used");
  TgIo::Register(*this, start, "start", "Start Value");
  TgIo::Register(*this, end, "end", "End Value");
  TgIo::Register(*this, zeroPos, "zeroPos", "Zero Position");
  TgIo::Register(*this, step, "step", "Step Width");
  TgIo::Register(*this, angleA, "angleA", "Tilt Angle");
  TgIo::Register(*this, angleB, "angleB", "Direction Angle");
  // zeroPos is left without a unit; start, end and step are "mm", and the two angles "deg".
  for (auto* member : {&start, &end, &step}) TgIo::SetUnits(*member, "mm");
  for (auto* member : {&angleA, &angleB}) TgIo::SetUnits(*member, "deg");
}

void SensorAxisParams::GetParamAttrs(ZykSensorConfig* config, int index) {
  // Visibility is set before the value, because the Shown test below reads this visibility.
  TgIo::Show(axisUsed, ZykSensorConfig_SensorAxisUsedEditable(config) != 0);
  axisUsed = ZykSensorConfig_SensorAxisUsed(config, index) != 0;
  // The further members are shown only while the used flag is shown (its visibility, not its value).
  const bool usedShown = TgIo::Shown(axisUsed);
  // Each member needs its own edit flag and the used flag shown. If axisUsed is hidden, all six
  // hide even where their flags are 1. Values are read either way.
  TgIo::Show(start, ZykSensorConfig_SensorAxisStartEditable(config) != 0 && usedShown);
  start = ZykSensorConfig_SensorAxisStartPosition(config, index);
  TgIo::Show(end, ZykSensorConfig_SensorAxisEndEditable(config) != 0 && usedShown);
  end = ZykSensorConfig_SensorAxisEndPosition(config, index);
  TgIo::Show(zeroPos, ZykSensorConfig_SensorAxisZeroPosEditable(config) != 0 && usedShown);
  zeroPos = ZykSensorConfig_SensorAxisZeroPosition(config, index);
  TgIo::Show(step, ZykSensorConfig_SensorAxisStepEditable(config) != 0 && usedShown);
  step = ZykSensorConfig_SensorAxisStep(config, index);
  // Both angles share the single direction edit flag.
  TgIo::Show(angleA, ZykSensorConfig_SensorAxisDirectionEditable(config) != 0 && usedShown);
  angleA = ZykSensorConfig_SensorAxisDirectionA(config, index);
  TgIo::Show(angleB, ZykSensorConfig_SensorAxisDirectionEditable(config) != 0 && usedShown);
  angleB = ZykSensorConfig_SensorAxisDirectionB(config, index);
}

void SensorAxisParams::SetParamAttrs(ZykSensorConfig* config, int index) {
  constexpr const char* origin = "TgIoSensorConfig::SensorAxisParams::SetParamAttrs";
  // These writers take the index before the value. All seven are written whatever is shown here.
  TL_CHECK(ZykSensorConfig_SetSensorAxisUsed(config, index, axisUsed ? 1 : 0), origin);
  TL_CHECK(ZykSensorConfig_SetSensorAxisStartPosition(config, index, start), origin);
  TL_CHECK(ZykSensorConfig_SetSensorAxisEndPosition(config, index, end), origin);
  TL_CHECK(ZykSensorConfig_SetSensorAxisZeroPosition(config, index, zeroPos), origin);
  TL_CHECK(ZykSensorConfig_SetSensorAxisStep(config, index, step), origin);
  TL_CHECK(ZykSensorConfig_SetSensorAxisDirectionA(config, index, angleA), origin);
  TL_CHECK(ZykSensorConfig_SetSensorAxisDirectionB(config, index, angleB), origin);
}

// Does nothing for any config or index.
void SensorAxisParams::UpdateParamAttrs(ZykSensorConfig*, int) {}

} // namespace TgIoSensorConfig
