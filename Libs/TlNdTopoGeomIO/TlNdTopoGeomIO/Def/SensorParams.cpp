// TgIoSensorConfig::SensorParams: the sensor count, the selection, the Y inversion and sixteen slots.
#include "SensorConfig.h"
#include <string>
#include "TgIoSupport.h"

namespace TgIoSensorConfig {
SensorParams::SensorParams() {
  TgIo::Register(*this, sensorCount, "sensorCount", "Sensor Count");
  TgIo::Register(*this, sensorIndex, "sensorIndex", "Sensor Parameters", false);
  TgIo::Register(*this, inversY, "inversY", "Invert Y Direction");
  for (int j = 0; j < ZYK_SENSOR_COUNT; ++j) {
    // Member names count from "sensor0", while the labels count from 1.
    AddMember(sensors[static_cast<size_t>(j)], "sensor" + std::to_string(j), TgIo::SensorLabel(j + 1));
    sensors[static_cast<size_t>(j)].EnableVisibility();
  }
  // The constructor offers 1 to ZYK_SENSOR_COUNT. GetParamAttrs narrows this to the engine's
  // maximum.
  for (int n = 1; n <= ZYK_SENSOR_COUNT; ++n) sensorCount.AddOption(n, std::to_string(n));
}

void SensorParams::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  // Counts from the engine are bounded by the sixteen slots before anything is built from them.
  const int max = TgIo::ClampSensorCount(ZykGlobalParams_SensorMaxCount(gp));
  // The top count receives the engine's raw count, not the clamped one.
  ZykGlobalParams_SetSensorTopCount(gp, ZykGlobalParams_SensorCount(gp));
  sensorCount.ClearOptions();
  for (int n = 1; n <= max; ++n) sensorCount.AddOption(n, std::to_string(n));
  // The clamped count is stored, so it never exceeds the sixteen slots.
  sensorCount = TgIo::ClampSensorCount(ZykGlobalParams_SensorCount(gp));
  inversY = ZykGlobalParams_InvertY(gp) != 0;
  if (config != nullptr) {
    const int supported = ZykGlobalParams_SupportedSensorType(gp);
    // All sixteen slots are read, not just the first sensorCount.
    for (int j = 0; j < ZYK_SENSOR_COUNT; ++j) sensors[static_cast<size_t>(j)].GetParamAttrs(config, j, supported);
  }
  // Finishes by rebuilding the selection and visibility from the new count.
  UpdateParamAttrs(element);
}

void SensorParams::SetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  // Only the first count slots are written, with count clamped.
  const int count = TgIo::ClampSensorCount(sensorCount);
  ZykGlobalParams_SetSensorCount(gp, count);
  const int editable = ZykGlobalParams_InvertYEditable(gp);
  if (editable != 0) ZykGlobalParams_SetInvertY(gp, inversY ? 1 : 0, editable);
  if (config != nullptr)
    for (int j = 0; j < count; ++j) sensors[static_cast<size_t>(j)].SetParamAttrs(config, j);
}

void SensorParams::UpdateParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  const int count = TgIo::ClampSensorCount(sensorCount);
  // The narrowed x members appear only for input type 5 with more than one sensor.
  const bool multiInput = ZykGlobalParams_CurrentInputType(gp) == 5 && count > 1;
  sensorIndex.ClearOptions();
  // With count 3 the options are: 0 selection, 1 to 3 sensors, 4 show all.
  sensorIndex.AddOption(0, std::string(Nd::Tools::NdText("Sensor")) + " " + Nd::Tools::NdText("Selection"));
  for (int i = 1; i <= count; ++i) sensorIndex.AddOption(i, TgIo::SensorLabel(i));
  sensorIndex.AddOption(count + 1, Nd::Tools::NdText("Show All Sensors"));
  for (int j = 0; j < ZYK_SENSOR_COUNT; ++j) {
    SensorParam& slot = sensors[static_cast<size_t>(j)];
    // A slot shows only when its number is selected; the values 0 and count + 1 match no slot.
    TgIo::Show(slot, sensorIndex == j + 1 && j < count);
    // Without a sensor configuration every editability answer is 0: the narrowed members hide.
    TgIo::Show(slot.inputStream.xOffset, ZykSensorConfig_EditOffsetX(config) != 0 && multiInput);
    TgIo::Show(slot.inputStream.xWidth, ZykSensorConfig_EditXRange(config) != 0 && multiInput);
    TgIo::Show(slot.inputStream.xStart, ZykSensorConfig_EditXRange(config) != 0 && multiInput);
    // Only the shown slot, given a configuration, refreshes its own members.
    if (TgIo::Shown(slot) && config != nullptr) slot.UpdateParamAttrs(config, j);
  }
  // The Y inversion shows only while a single sensor from 1 to count is selected.
  TgIo::Show(inversY, ZykGlobalParams_InvertYEditable(gp) != 0 && sensorIndex >= 1 && sensorIndex <= count);
  ZykGlobalParams_SetSensorCount(gp, count);
  // The selection is shifted down by one: selection 0 gives -1, sensor 1 gives 0.
  ZykSensorConfig_SetDisplaySensorIndex(config, sensorIndex - 1, ZykSensorConfig_DisplaySensorIndexEditable(config));
}

} // namespace TgIoSensorConfig
