// The frame configuration: up to 33 frames of a scan, each with its profile range, its sensor group and
// the start and end positions of the six motion axes.
#pragma once
#include <array>
#include <cstdint>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoFrameConfig {

// One frame.
class FrameItemParams : public Tl::Params::Group {
public:
  FrameItemParams();

  void GetParamAttrs(ZykElement* element, unsigned frameIndex);
  // Writes the frame unless the engine changed it itself; then the engine's values are read back.
  void SetParamAttrs(ZykElement* element, int frameIndex);
  void UpdateParamAttrs(ZykElement* element);

  Tl::Params::Value<int32_t> profileOffset{0};
  Tl::Params::Value<int32_t> profileCount{0};
  Tl::Params::Enum<int32_t> sensorIndex{0}; // sensor bit mask
  Tl::Params::Value<double> xStart{0}, xEnd{0}, yStart{0}, yEnd{0}, zStart{0}, zEnd{0};
  Tl::Params::Value<double> rZStart{0}, rZEnd{0}, rXStart{0}, rXEnd{0}, rYStart{0}, rYEnd{0};

private:
  int optionSensorCount_ = 0; // the sensor count the group options were last built for
};

// The frame count, the frame shown and the 33 frames.
class FrameParams : public Tl::Params::Group {
public:
  static constexpr int kFrameSlots = ZYK_FRAME_COUNT;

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
