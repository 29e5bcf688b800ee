// TgIoFrameConfig: the frames of the engine's sensor configuration. Only the frame's sensor-group write
// is tested; every other call is taken as it answers.
#include "FrameConfig.h"
#include <algorithm>
#include <string>
#include <Tl/Exception.h>
#include "TgIoSupport.h"

namespace TgIoFrameConfig {
namespace {

// The start and end members of engine axis a (0 x, 1 y, 2 z, 3 rx, 4 ry, 5 rz).
struct AxisMembers {
  Tl::Params::Value<double>* start;
  Tl::Params::Value<double>* end;
};

std::array<AxisMembers, 6> Axes(FrameItemParams& f) {
  return {{{&f.xStart, &f.xEnd},
           {&f.yStart, &f.yEnd},
           {&f.zStart, &f.zEnd},
           {&f.rXStart, &f.rXEnd},
           {&f.rYStart, &f.rYEnd},
           {&f.rZStart, &f.rZEnd}}};
}

} // namespace

FrameItemParams::FrameItemParams() {
  struct Row {
    Tl::Params::ParamsBase& member;
    const char* key;
    const char* label;
    const char* units;
  };
  const Row rows[] = {
      {profileOffset, "profileOffset", "Profile Offset", nullptr},
      {profileCount, "profileCount", "Profile Count", nullptr},
      {sensorIndex, "sensorIndex", "Sensor Group (in Bit)", nullptr},
      {xStart, "xStart", "Axis X Start", "mm"},
      {xEnd, "xEnd", "Axis X End", "mm"},
      {yStart, "yStart", "Axis Y Start", "mm"},
      {yEnd, "yEnd", "Axis Y End", "mm"},
      {zStart, "zStart", "Axis Z Start", "mm"},
      {zEnd, "zEnd", "Axis Z End", "mm"},
      {rZStart, "rZStart", "Axis R Start", "deg"},
      {rZEnd, "rZEnd", "Axis R End", "deg"},
      {rXStart, "rXStart", "Axis Rx Start", "deg"},
      {rXEnd, "rXEnd", "Axis Rx End", "deg"},
      {rYStart, "rYStart", "Axis Ry Start", "deg"},
      {rYEnd, "rYEnd", "Axis Ry End", "deg"},
  };
  for (const Row& row : rows) {
    TgIo::Register(*this, row.member, row.key, row.label);
    if (row.units != nullptr) TgIo::SetUnits(row.member, row.units);
    row.member.AddVisibility(Tl::Params::HIDDEN);
  }
}

void FrameItemParams::GetParamAttrs(ZykElement* element, unsigned frameIndex) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  const int i = static_cast<int>(std::min(frameIndex, static_cast<unsigned>(FrameParams::kFrameSlots)));
  profileOffset = ZykSensorConfig_FrameProfileOffset(config, i);
  profileCount = ZykSensorConfig_FrameProfileCount(config, i);
  const auto axes = Axes(*this);
  for (int a = 0; a < 6; ++a) {
    *axes[static_cast<size_t>(a)].start = ZykSensorConfig_FrameProfileStartPosition(config, i, a);
    *axes[static_cast<size_t>(a)].end = ZykSensorConfig_FrameProfileEndPosition(config, i, a);
  }
  sensorIndex = ZykSensorConfig_FrameSensorGroup(config, i);
}

void FrameItemParams::SetParamAttrs(ZykElement* element, int frameIndex) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  if (ZykSensorConfig_FrameProfileModified(config, frameIndex) != 0) {
    GetParamAttrs(element, static_cast<unsigned>(frameIndex));
    ZykSensorConfig_SetFrameProfileModified(config, frameIndex, 0);
    return;
  }
  ZykSensorConfig_SetFrameProfileOffset(config, frameIndex, profileOffset);
  ZykSensorConfig_SetFrameProfileCount(config, frameIndex, profileCount);
  const auto axes = Axes(*this);
  for (int a = 0; a < 6; ++a) {
    ZykSensorConfig_SetFrameProfileStartPosition(config, frameIndex, a, *axes[static_cast<size_t>(a)].start);
    ZykSensorConfig_SetFrameProfileEndPosition(config, frameIndex, a, *axes[static_cast<size_t>(a)].end);
  }
  const zStatus status = ZykSensorConfig_SetFrameSensorGroup(config, frameIndex, sensorIndex);
  if (status != zOK) TL_THROW(status, "TgIoFrameConfig::FrameItemParams::SetParamAttrs");
}

void FrameItemParams::UpdateParamAttrs(ZykElement* element) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  TgIo::Show(profileOffset, ZykSensorConfig_ProfileOffsetEditable(config) != 0);
  TgIo::Show(profileCount, ZykSensorConfig_ProfileCountEditable(config) != 0);
  const auto axes = Axes(*this);
  for (int a = 0; a < 6; ++a) {
    const bool used = ZykSensorConfig_AxisUsed(config, a) != 0;
    TgIo::Show(*axes[static_cast<size_t>(a)].start, used);
    TgIo::Show(*axes[static_cast<size_t>(a)].end, used);
  }
  TgIo::Show(sensorIndex, ZykSensorConfig_FrameSensorGroupEditable(config) != 0);
  // The bits are those of an int: an engine count beyond them is held to the bits there are.
  const int n = std::clamp(ZykSensorConfig_SensorCount(config), 0, 30);
  if (n == optionSensorCount_) return;
  optionSensorCount_ = n;
  sensorIndex.ClearOptions();
  sensorIndex.AddOption(0, Nd::Tools::NdText("Not Used"));
  for (int b = 0; b < n; ++b)
    sensorIndex.AddOption(1 << b, std::string(Nd::Tools::NdText("Sensor")) + " " + std::to_string(b));
  sensorIndex.AddOption((1 << n) - 1, Nd::Tools::NdText("All Sensors"));
}

FrameParams::FrameParams() {
  TgIo::Register(*this, frameCount, "frameCount", "Frame Count");
  TgIo::Register(*this, frameIndex, "frameIndex", "Frame Parameter");
  for (int j = 0; j < kFrameSlots; ++j) {
    FrameItemParams& slot = frames[static_cast<size_t>(j)];
    AddMember(slot, "Frame" + std::to_string(j), std::string(Nd::Tools::NdText("Frame ")) + " " + std::to_string(j + 1));
    slot.EnableVisibility();
    slot.AddVisibility(Tl::Params::HIDDEN);
  }
  FillCountOptions(kFrameSlots);
  frameIndex.ClearOptions();
  frameIndex.AddOption(-1, Nd::Tools::NdText("Frame Selection"));
  for (int i = 0; i < frameCount; ++i) frameIndex.AddOption(i, std::to_string(i + 1));
}

void FrameParams::FillCountOptions(int maxCount) {
  frameCount.ClearOptions();
  for (int n = 1; n <= maxCount; ++n)
    frameCount.AddOption(n, std::to_string(n) + " " + Nd::Tools::NdText(n == 1 ? " Frame" : " Frames"));
}

void FrameParams::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  FillCountOptions(std::min(ZykGlobalParams_FrameMaxCount(gp), 32));
  frameCount = ZykGlobalParams_FrameCount(gp);
  // Without a sensor configuration there are no frames to read: the slots keep their values.
  const int count = ZykElement_SensorConfig(element) != nullptr ? std::clamp(static_cast<int>(frameCount), 0, kFrameSlots) : 0;
  for (int i = 0; i < count; ++i) frames[static_cast<size_t>(i)].GetParamAttrs(element, static_cast<unsigned>(i));
  UpdateParamAttrs(element);
}

void FrameParams::SetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZykGlobalParams_SetFrameCount(gp, frameCount, ZykGlobalParams_FrameMaxCount(gp), ZykGlobalParams_FrameCountEditable(gp));
  // Without a sensor configuration there is nowhere to write the frames (and every write would answer
  // 0, which the sensor group's test would report as a failure of each input set).
  if (ZykElement_SensorConfig(element) == nullptr) return;
  const int count = std::clamp(static_cast<int>(frameCount), 0, kFrameSlots);
  for (int i = 0; i < count; ++i) frames[static_cast<size_t>(i)].SetParamAttrs(element, i);
}

void FrameParams::UpdateParamAttrs(ZykElement* element) {
  const int count = std::clamp(static_cast<int>(frameCount), 0, kFrameSlots);
  frameIndex.ClearOptions();
  frameIndex.AddOption(-1, Nd::Tools::NdText("Frame Selection"));
  for (int i = 0; i < count; ++i) frameIndex.AddOption(i, std::to_string(i + 1));
  if (frameIndex >= frameCount) frameIndex = -1;
  for (int j = 0; j < kFrameSlots; ++j) {
    FrameItemParams& slot = frames[static_cast<size_t>(j)];
    TgIo::Show(slot, j == frameIndex);
    slot.UpdateParamAttrs(element);
  }
}

} // namespace TgIoFrameConfig
