// TgIoFrameConfig: frames of the engine's sensor configuration. Only the sensor-group write is tested;
// a missing sensor configuration or global handle is skipped, never written through.
#include "FrameConfig.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include <Tl/Exception.h>
#include "TgIoSupport.h"

namespace TgIoFrameConfig {
namespace {

constexpr const char* kSetOrigin = "TgIoFrameConfig::FrameItemParams::SetParamAttrs";

// The start and end member of each engine axis (0 x, 1 y, 2 z, 3 rx, 4 ry, 5 rz).
struct AxisMembers {
  // The engine axis index of each entry is its position in the array that Axes builds.
  Tl::Params::Value<double>* start;
  Tl::Params::Value<double>* end;
};

// Maps engine axes 0..5 to members in the order x, y, z, rx, ry, rz, which differs from the order
// of the constructor's rows.
std::array<AxisMembers, 6> Axes(FrameItemParams& f) {
  return {{{&f.xStart, &f.xEnd},
           {&f.yStart, &f.yEnd},
           {&f.zStart, &f.zEnd},
           {&f.rXStart, &f.rXEnd},
           {&f.rYStart, &f.rYEnd},
           {&f.rZStart, &f.rZEnd}}};
}

// Longer results are cut to 95 characters by snprintf. The two helpers differ only in whether the
// number or the text comes first.
std::string Format(const char* format, int number, const std::string& text) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, number, text.c_str());
  return buffer;
}

std::string FormatText(const char* format, const std::string& text, int number) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, text.c_str(), number);
  return buffer;
}

} // namespace

FrameItemParams::FrameItemParams() {
  struct Row {
    Tl::Params::ParamsBase& member;
    const char* key;
    const char* label;
    const char* units;
  };
  // Every member is registered, hidden at first, and given units if the row has them.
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
    row.member.AddVisibility(Tl::Params::HIDDEN);
    if (row.units != nullptr) TgIo::SetUnits(row.member, row.units);
  }
  // Left without options; UpdateParamAttrs fills them once it knows the sensor count.
  sensorIndex.ClearOptions();
}

void FrameItemParams::GetParamAttrs(ZykElement* element, unsigned frameIndex) {
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  if (sc == nullptr) return;
  const int i = static_cast<int>(frameIndex);
  // Reads the frame's offset and count, twelve axis positions and sensor group. Without a sensor
  // configuration nothing changes.
  profileOffset = ZykSensorConfig_FrameProfileOffset(sc, i);
  profileCount = ZykSensorConfig_FrameProfileCount(sc, i);
  const auto axes = Axes(*this);
  for (int a = 0; a < 6; ++a) {
    *axes[static_cast<size_t>(a)].start = ZykSensorConfig_FrameProfileStartPosition(sc, i, a);
    *axes[static_cast<size_t>(a)].end = ZykSensorConfig_FrameProfileEndPosition(sc, i, a);
  }
  sensorIndex = ZykSensorConfig_FrameSensorGroup(sc, i);
}

void FrameItemParams::SetParamAttrs(ZykElement* element, int frameIndex) {
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  if (sc == nullptr) return;
  const int i = frameIndex;
  // A frame the engine changed keeps the engine's values, once.
  if (ZykSensorConfig_FrameProfileModified(sc, i) != 0) {
    GetParamAttrs(element, static_cast<unsigned>(i));
    ZykSensorConfig_SetFrameProfileModified(sc, i, 0);
    return;
  }
  // Writes every field back, but only the sensor-group write has its status checked; a failure
  // there throws with kSetOrigin.
  ZykSensorConfig_SetFrameProfileOffset(sc, i, profileOffset);
  ZykSensorConfig_SetFrameProfileCount(sc, i, profileCount);
  const auto axes = Axes(*this);
  for (int a = 0; a < 6; ++a) {
    ZykSensorConfig_SetFrameProfileStartPosition(sc, i, a, *axes[static_cast<size_t>(a)].start);
    ZykSensorConfig_SetFrameProfileEndPosition(sc, i, a, *axes[static_cast<size_t>(a)].end);
  }
  const zStatus status = ZykSensorConfig_SetFrameSensorGroup(sc, i, sensorIndex);
  if (status != zOK) TL_THROW(status, kSetOrigin);
}

void FrameItemParams::UpdateParamAttrs(ZykElement* element) {
  ZykSensorConfig* sc = ZykElement_SensorConfig(element);
  using Tl::Params::HIDDEN;
  // Each member is hidden when the engine reports it as not editable, or when its axis is unused.
  profileOffset.UpdateVisibilityIf(ZykSensorConfig_ProfileOffsetEditable(sc) == 0, HIDDEN);
  profileCount.UpdateVisibilityIf(ZykSensorConfig_ProfileCountEditable(sc) == 0, HIDDEN);
  const auto axes = Axes(*this);
  for (int a = 0; a < 6; ++a) {
    const bool unused = ZykSensorConfig_AxisUsed(sc, a) == 0;
    axes[static_cast<size_t>(a)].start->UpdateVisibilityIf(unused, HIDDEN);
    axes[static_cast<size_t>(a)].end->UpdateVisibilityIf(unused, HIDDEN);
  }
  sensorIndex.UpdateVisibilityIf(ZykSensorConfig_FrameSensorGroupEditable(sc) == 0, HIDDEN);

  // The engine has at most 16 sensors: a larger answer cannot shift a bit past the value's width.
  const int n = TgIo::ClampSensorCount(ZykSensorConfig_SensorCount(sc));
  // The options are rebuilt only when the sensor count changed.
  if (n == optionSensorCount) return;
  optionSensorCount = n;
  sensorIndex.ClearOptions();
  sensorIndex.AddOption(0, Nd::Tools::NdText("Not Used"));
  // Example with n = 3: 0 "Not Used", 1, 2 and 4 for sensors 0 to 2, and 7 "All Sensors", the OR
  // of all bits.
  int32_t all = 0;
  for (int b = 0; b < n; ++b) {
    sensorIndex.AddOption(int32_t{1} << b, FormatText("%s %d", Nd::Tools::NdText("Sensor"), b));
    all |= int32_t{1} << b;
  }
  sensorIndex.AddOption(all, Nd::Tools::NdText("All Sensors"));
}

FrameParams::FrameParams() {
  TgIo::Register(*this, frameCount, "frameCount", "Frame Count");
  TgIo::Register(*this, frameIndex, "frameIndex", "Frame Parameter");
  const std::string frameText = Nd::Tools::NdText("Frame ");
  for (int j = 0; j < kFrameSlots; ++j) {
    FrameItemParams& slot = frames[static_cast<size_t>(j)];
    // Each slot becomes a member keyed "Frame0", "Frame1" and so on, labelled from 1, and starts
    // hidden.
    AddMember(slot, FormatText("%s%d", "Frame", j), FormatText("%s %d", frameText, j + 1));
    slot.EnableVisibility();
    slot.AddVisibility(Tl::Params::HIDDEN);
  }
  // Offers counts up to every slot until GetParamAttrs narrows them to the engine's limit.
  FillCountOptions(kFrameSlots);
  frameIndex.ClearOptions();
  frameIndex.AddOption(-1, Nd::Tools::NdText("Frame Selection"));
  for (int j = 0; j < frameCount; ++j) frameIndex.AddOption(j, std::to_string(j + 1));
}

void FrameParams::FillCountOptions(int maxCount) {
  frameCount.ClearOptions();
  // Option m gets a singular label for 1 and a plural one otherwise.
  for (int m = 1; m <= maxCount; ++m)
    frameCount.AddOption(m, Format("%d %s", m, Nd::Tools::NdText(m == 1 ? " Frame" : " Frames")));
}

void FrameParams::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  if (gp != nullptr) {
    // The engine may offer more; the last slot is never offered as a count.
    FillCountOptions(std::min(ZykGlobalParams_FrameMaxCount(gp), kFrameSlots - 1));
    frameCount = ZykGlobalParams_FrameCount(gp);
  }
  // The clamp keeps the loop inside the frames array whatever count the engine or user gave. A
  // negative count reads no frames.
  const int count = std::clamp<int>(frameCount, 0, kFrameSlots);
  for (int i = 0; i < count; ++i) frames[static_cast<size_t>(i)].GetParamAttrs(element, static_cast<unsigned>(i));
  UpdateParamAttrs(element);
}

void FrameParams::SetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  if (gp != nullptr)
    ZykGlobalParams_SetFrameCount(gp, frameCount, ZykGlobalParams_FrameMaxCount(gp), ZykGlobalParams_FrameCountEditable(gp));
  const int count = std::clamp<int>(frameCount, 0, kFrameSlots);
  for (int i = 0; i < count; ++i) frames[static_cast<size_t>(i)].SetParamAttrs(element, i);
}

void FrameParams::UpdateParamAttrs(ZykElement* element) {
  // The selection options are rebuilt every time, so they always follow the current frame count.
  frameIndex.ClearOptions();
  frameIndex.AddOption(-1, Nd::Tools::NdText("Frame Selection"));
  const int count = std::clamp<int>(frameCount, 0, kFrameSlots);
  for (int j = 0; j < count; ++j) frameIndex.AddOption(j, std::to_string(j + 1));
  // A selection at or past the count falls back to -1, for example index 4 with 3 frames.
  if (frameIndex >= frameCount) frameIndex = -1;
  for (int j = 0; j < kFrameSlots; ++j) {
    FrameItemParams& slot = frames[static_cast<size_t>(j)];
    // Only the selected frame is shown, and with -1 none is. Every slot still updates its own
    // member visibility.
    slot.UpdateVisibilityIf(j != frameIndex, Tl::Params::HIDDEN);
    slot.UpdateParamAttrs(element);
  }
}

} // namespace TgIoFrameConfig
