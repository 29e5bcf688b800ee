// How the engine decodes a raw camera image: the colour arrangement and a correction per channel.
#pragma once
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoImageColor {

class ColorCoding : public Tl::Params::Group {
public:
  ColorCoding();

  void SetParamAttrs(ZykSensorConfig* sensorConfig, uint32_t sensorIndex);

  Tl::Params::Enum<unsigned int> mode;
  Tl::Params::Value<double> rCorr{1.0}, gCorr{1.0}, bCorr{1.0};
};

} // namespace TgIoImageColor
