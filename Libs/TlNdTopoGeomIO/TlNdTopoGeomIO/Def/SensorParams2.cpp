// TgIoSensorConfig::SensorParams2: the two-sensor list of the side rotation alignment. Counts from the
// engine are clamped to the two slots; a missing sensor configuration leaves the slots untouched.
#include <algorithm>
#include <string>
#include "SensorConfig.h"
#include "TgIoSupport.h"

namespace TgIoSensorConfig {
SensorParams2::SensorParams2() {
  TgIo::Register(*this, sensorCount, "sensorCount", "Sensor Count");
  TgIo::Register(*this, sensorIndex, "sensorIndex", "Sensor Parameters", false);
  TgIo::Register(*this, inversY, "inversY", "Invert Y Direction");
  for (int j = 0; j < kSlots; ++j) {
    AddMember(sensors[static_cast<size_t>(j)], "sensor" + std::to_string(j), TgIo::SensorLabel(j + 1));
    sensors[static_cast<size_t>(j)].EnableVisibility();
  }
  sensorCount.ClearOptions();
  // The options are cleared first, so only 1 to kSlots remain.
  for (int n = 1; n <= kSlots; ++n) sensorCount.AddOption(n, std::to_string(n));
}

void SensorParams2::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  // The engine's maximum is clamped into 0 to kSlots, and its count into 0 to max. For example,
  // engine maximum 4 and count 3 with two slots give max 2 and count 2.
  const int max = std::clamp(ZykGlobalParams_SensorMaxCount(gp), 0, kSlots);
  const int count = std::clamp(ZykGlobalParams_SensorCount(gp), 0, max);
  // The clamped count and maximum are written back together with the engine's editable flag. The
  // top count is also set to the clamped count.
  ZykGlobalParams_SetSensorCountEdit(gp, count, max, ZykGlobalParams_SensorCountEditable(gp));
  ZykGlobalParams_SetSensorTopCount(gp, count);
  // The count is assigned before its options are rebuilt from 1 to max.
  sensorCount = count;
  sensorCount.ClearOptions();
  for (int n = 1; n <= max; ++n) sensorCount.AddOption(n, std::to_string(n));
  inversY = ZykGlobalParams_InvertY(gp) != 0;
  if (config != nullptr) {
    const int supported = ZykGlobalParams_SupportedSensorType(gp);
    // Every slot is read, not only the first count.
    for (int j = 0; j < kSlots; ++j) sensors[static_cast<size_t>(j)].GetParamAttrs(config, j, supported);
  }
  // Finishes by rebuilding the selection and visibility.
  UpdateParamAttrs(element);
}

void SensorParams2::SetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  // While processing has started, nothing at all is written.
  if (ZykGlobalParams_StartProcessing(gp) != 0) return;
  // The stored count is written as it stands; only the slot loop below clamps it.
  ZykGlobalParams_SetSensorCount(gp, sensorCount);
  const int editable = ZykGlobalParams_InvertYEditable(gp);
  if (editable != 0) ZykGlobalParams_SetInvertY(gp, inversY ? 1 : 0, editable);
  // Without a configuration, the count and inversion are still written, but no slot is.
  if (config == nullptr) return;
  const int used = std::clamp(static_cast<int>(sensorCount), 0, kSlots);
  for (int j = 0; j < used; ++j) sensors[static_cast<size_t>(j)].SetParamAttrs(config, j);
}

void SensorParams2::UpdateParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  // A stored count beyond the two slots builds no more options than there are slots.
  const int count = std::clamp(static_cast<int>(sensorCount), 0, kSlots);
  // The narrowed x members appear only for input type 5 with more than one sensor.
  const bool multiInput = ZykGlobalParams_CurrentInputType(gp) == 5 && count > 1;
  sensorIndex.ClearOptions();
  sensorIndex.AddOption(0, std::string(Nd::Tools::NdText("Sensor")) + " " + Nd::Tools::NdText("Selection"));
  for (int i = 1; i <= count; ++i) sensorIndex.AddOption(i, TgIo::SensorLabel(i));
  // With count 2 the options are: 0 selection, 1 and 2 sensors, 3 show all.
  sensorIndex.AddOption(count + 1, Nd::Tools::NdText("Show All Sensors"));
  // The display index is the selection minus one, and it is set before the slots here. Selection 0
  // gives -1.
  ZykSensorConfig_SetDisplaySensorIndex(config, sensorIndex - 1, ZykSensorConfig_DisplaySensorIndexEditable(config));
  for (int j = 0; j < kSlots; ++j) {
    SensorParam& slot = sensors[static_cast<size_t>(j)];
    // A slot shows only when its number is selected; 0 and count + 1 match no slot.
    TgIo::Show(slot, sensorIndex == j + 1 && j < count);
    // Without a sensor configuration every editability answer is 0: the narrowed members hide.
    TgIo::Show(slot.inputStream.xOffset, ZykSensorConfig_EditOffsetX(config) != 0 && multiInput);
    TgIo::Show(slot.inputStream.xWidth, ZykSensorConfig_EditXRange(config) != 0 && multiInput);
    TgIo::Show(slot.inputStream.xStart, ZykSensorConfig_EditXRange(config) != 0 && multiInput);
    // Only the shown slot, given a configuration, refreshes its own members.
    if (TgIo::Shown(slot) && config != nullptr) slot.UpdateParamAttrs(config, j);
  }
  // The Y inversion shows only while one sensor from 1 to count is selected.
  TgIo::Show(inversY, ZykGlobalParams_InvertYEditable(gp) != 0 && sensorIndex > 0 && count >= sensorIndex);
  // The clamped count is written back, so a stored count above kSlots reaches the engine as
  // kSlots.
  ZykGlobalParams_SetSensorCount(gp, count);
}

} // namespace TgIoSensorConfig
