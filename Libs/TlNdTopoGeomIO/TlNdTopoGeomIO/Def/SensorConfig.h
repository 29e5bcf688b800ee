// The sensor configuration structures: one sensor's coordinates, input correction, carrying axis and
// specification, the sensor itself and the list of sixteen sensors.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoSensorConfig {

// One placement of a sensor; kind 1 affine, 2 rigid, 3 pose selects the engine record.
class Coordinate : public Tl::Params::Group {
public:
  Coordinate();

  void GetParamAttrs(ZykSensorConfig* config, int index, int kind);
  void SetParamAttrs(ZykSensorConfig* config, int index, int kind);
  void UpdateParamAttrs(ZykSensorConfig* config, int index, int kind);
  // Tilt and direction of the rigid coordinate from the calibration body and the target side.
  void UpdateTargetSideAngles(ZykSensorConfig* config, int index, int targetSide);

  Tl::Params::Value<double> OriginX, OriginY, OriginZ;
  Tl::Params::Value<double> AngleX, AngleY, AngleZ;
  Tl::Params::Enum<int> mode{1};
};

class InputStreamParams : public Tl::Params::Group {
public:
  InputStreamParams();

  void GetParamAttrs(ZykSensorConfig* config, int index);
  void SetParamAttrs(ZykSensorConfig* config, int index);
  void UpdateParamAttrs(ZykSensorConfig* config, int index);

  Tl::Params::Value<bool> xReversed, yReversed, zReversed;
  Tl::Params::Value<double> xOffset, xWidth, xStart;
};

class SensorAxisParams : public Tl::Params::Group {
public:
  SensorAxisParams();

  void GetParamAttrs(ZykSensorConfig* config, int index);
  void SetParamAttrs(ZykSensorConfig* config, int index);
  void UpdateParamAttrs(ZykSensorConfig* config, int index);

  Tl::Params::Value<bool> axisUsed;
  Tl::Params::Value<double> start, end, zeroPos, step, angleA, angleB;
};

class SensorSpecification : public Tl::Params::Group {
public:
  SensorSpecification();

  void GetParamAttrs(ZykSensorConfig* config, int index);
  void GetParamValues(ZykSensorConfig* config, int index);
  void SetParamAttrs(ZykSensorConfig* config, int index);
  void UpdateParamAttrs(ZykSensorConfig* config, int index);

  Tl::Params::Value<int32_t> sensorID;
  Tl::Params::Enum<unsigned int> color{0xFFFF0000u};
  // An enumeration of double without options in the host's terms; the host's Enum takes integers only.
  Tl::Params::Enum<double> scanRate; // a floating enumeration without options
  Tl::Params::Enum<int> sensorGroup;
  Tl::Params::Enum<int> surfaceIndex;
  Tl::Params::Value<bool> fixedOnRobot;
  Tl::Params::Value<double> xResolution, yResolution, xRangeMin, xRangeMax, yRangeMin, yRangeMax, zRange;
  Tl::Params::Value<double> clearanceDistance;
  Tl::Params::Value<double> DimensionX{3.5}, DimensionY, DimensionZ;

private:
  int lastTypeCode_ = 0;
};

class SensorParam : public Tl::Params::Group {
public:
  SensorParam();

  void GetParamAttrs(ZykSensorConfig* config, int index, int supportedTypes);
  void SetParamAttrs(ZykSensorConfig* config, int index);
  void UpdateParamAttrs(ZykSensorConfig* config, int index);

  Tl::Params::Enum<int> SensorMode;
  SensorSpecification specification;
  Coordinate affineCoord, rigidCoord, poseCoord;
  SensorAxisParams axis;
  InputStreamParams inputStream;
};

class SensorParams : public Tl::Params::Group {
public:
  SensorParams();

  void GetParamAttrs(ZykElement* element);
  void SetParamAttrs(ZykElement* element);
  void UpdateParamAttrs(ZykElement* element);

  Tl::Params::Enum<int> sensorCount;
  Tl::Params::Enum<int> sensorIndex;
  Tl::Params::Value<bool> inversY;
  std::array<SensorParam, ZYK_SENSOR_COUNT> sensors;
};

// A type code whose thousands are 3 or 7 places its sensor by the rigid coordinate.
inline bool IsRigidType(int typeCode) {
  const int thousands = typeCode / 1000;
  return thousands == 3 || thousands == 7;
}

} // namespace TgIoSensorConfig
