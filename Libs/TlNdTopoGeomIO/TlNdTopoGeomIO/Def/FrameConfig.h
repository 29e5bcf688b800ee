// The frame structures: which profiles of a scan belong to each of up to 33 frames, which sensors
// contribute to it and where the six motion axes start and end over it.
#pragma once
#include <array>
#include <cstdint>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoFrameConfig {

inline constexpr int kFrameSlots = 33;

// One frame.
class FrameItemParams : public Tl::Params::Group {
public:
  FrameItemParams();

  void GetParamAttrs(ZykElement* element, unsigned frameIndex);
  void SetParamAttrs(ZykElement* element, int frameIndex);
  void UpdateParamAttrs(ZykElement* element);

  Tl::Params::Value<int32_t> profileOffset{0};
  Tl::Params::Value<int32_t> profileCount{0};
  Tl::Params::Enum<int32_t> sensorIndex{0};
  Tl::Params::Value<double> xStart{0}, xEnd{0}, yStart{0}, yEnd{0}, zStart{0}, zEnd{0};
  Tl::Params::Value<double> rZStart{0}, rZEnd{0}, rXStart{0}, rXEnd{0}, rYStart{0}, rYEnd{0};

  // The sensor count the sensor-group options were last built for (not a parameter).
  int32_t optionSensorCount = 0;
};

// The frame count, the frame shown and the 33 frames.
class FrameParams : public Tl::Params::Group {
public:
  FrameParams();

  void GetParamAttrs(ZykElement* element);
  void SetParamAttrs(ZykElement* element);
  void UpdateParamAttrs(ZykElement* element);

  Tl::Params::Enum<int32_t> frameCount{kFrameSlots};
  Tl::Params::Enum<int32_t> frameIndex{-1};
  std::array<FrameItemParams, kFrameSlots> frames;

private:
  void FillCountOptions(int maxCount);
};

} // namespace TgIoFrameConfig
