// The simulator's settings in the engine: where the target sits, what the simulated sensor delivers,
// the errors and noise added, the bottom plane, and the group that holds them. Each structure reads the
// engine (and hides what the engine keeps to itself), writes it, and updates what depends on its own
// values.
#pragma once
#include <cstdint>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoSimulatorConfig {

class coordAbcParams : public Tl::Params::Group {
public:
  coordAbcParams();
  void GetParamAttrs(const void* element);
  void SetParamAttrs(const void* element);
  void UpdateParamAttrs() {}

  Tl::Params::Value<double> coordX, coordY, coordZ, coordA, coordB, coordC;
};

class outputParams : public Tl::Params::Group {
public:
  outputParams();
  void GetParamAttrs(const void* element);
  void SetParamAttrs(const void* element);
  void UpdateParamAttrs() {}

  Tl::Params::Enum<int32_t> inputSourceType;
  Tl::Params::Value<double> inputPixelPitch;
  Tl::Params::Value<double> inputStepY;
  Tl::Params::Value<int32_t> inputSizeX;
  Tl::Params::Value<int32_t> inputSizeY;
  Tl::Params::Value<double> bodyScale;
};

class noiseGenerateParams : public Tl::Params::Group {
public:
  noiseGenerateParams();
  void GetParamAttrs(const void* element);
  void SetParamAttrs(const void* element);
  void UpdateParamAttrs() {}

  Tl::Params::Value<double> misalignment, displacementError, noiseLevel, axisErrorA, axisErrorB;
};

class backgroundParams : public Tl::Params::Group {
public:
  backgroundParams();
  void GetParamAttrs(const void* element);
  void SetParamAttrs(const void* element);
  void UpdateParamAttrs();

  Tl::Params::Value<bool> useBottomPlane;
  Tl::Params::Value<double> bottomPlaneWidth, bottomPlaneLength;
  Tl::Params::Value<bool> useCheckBoard;
  Tl::Params::Value<double> checkerBoardSpacing;
};

class simulatorParams : public Tl::Params::Group {
public:
  simulatorParams();
  void GetParamAttrs(const void* element);
  void SetParamAttrs(const void* element);
  void UpdateParamAttrs();

  Tl::Params::Value<bool> resetCalibration;
  coordAbcParams coord;
  outputParams output;
  noiseGenerateParams noise;
  backgroundParams background;
  Tl::Params::Enum<int32_t> exportPartMode;
};

} // namespace TgIoSimulatorConfig
