// The motion-axis structures: one member per engine axis, only the selected one shown.
#pragma once
#include <cstdint>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoAxisConfig {

// A linear axis (X, Y, Z, X1, X2, YY).
class MoveAxisParams : public Tl::Params::Group {
public:
  MoveAxisParams();

  void GetParamAttrs(ZykElement* element, int axisIndex);
  void SetParamAttrs(ZykElement* element);
  void UpdateParamAttrs(ZykElement* element);

  Tl::Params::Value<int32_t> id;
  Tl::Params::Value<bool> axisUsed;
  Tl::Params::Value<double> start, end, zeroPos, step, angleA, angleB;
  Tl::Params::Value<int32_t> orderIndex;
  Tl::Params::Value<double> scaling;
};

// A rotary axis (Rx, Ry, Rz).
class RotateAxisParams : public Tl::Params::Group {
public:
  RotateAxisParams();

  void GetParamAttrs(ZykElement* element, int axisIndex);
  void SetParamAttrs(ZykElement* element);
  void UpdateParamAttrs(ZykElement* element);

  Tl::Params::Value<int32_t> id;
  Tl::Params::Value<bool> axisUsed;
  Tl::Params::Value<double> start, end, zeroPos, step, posX, posY, posZ, angleA, angleB;
  Tl::Params::Value<int32_t> orderIndex;
  Tl::Params::Value<double> scaling;
};

class AxesParams : public Tl::Params::Group {
public:
  AxesParams();

  void GetParamAttrs(ZykElement* element);
  void SetParamAttrs(ZykElement* element);
  void UpdateParamAttrs(ZykElement* element);

  Tl::Params::Enum<int> operation{-1};
  MoveAxisParams axisX, axisY, axisZ, axisX1, axisX2, axisYY;
  RotateAxisParams axisRZ, axisRX, axisRY;
};

} // namespace TgIoAxisConfig
