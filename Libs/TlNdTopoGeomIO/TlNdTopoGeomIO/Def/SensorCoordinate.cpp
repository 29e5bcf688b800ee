// TgIoSensorConfig::Coordinate: one sensor placement moved to and from the engine record of its kind.
#include "SensorConfig.h"
#include <Tl/Exception.h>
#include "TgIoSupport.h"

namespace TgIoSensorConfig {
namespace {

using GetD = double (*)(ZykSensorConfig*, int);
using SetD = zStatus (*)(ZykSensorConfig*, double, int);

// The engine calls of each coordinate kind, in the order X, Y, Z, A, B, C.
struct KindCalls {
  // get and set are indexed alike, so position k reads and writes the same axis. The readers take
  // (config, index), while the writers take the value before the index.
  GetD get[6];
  int (*getMode)(ZykSensorConfig*, int);
  SetD set[6];
  // The mode writer takes the mode before the index, matching the six value writers.
  zStatus (*setMode)(ZykSensorConfig*, int, int);
};

const KindCalls* CallsOf(int kind) {
  // Row 0 holds the affine calls, row 1 the rigid calls and row 2 the pose calls. The table is
  // static, so it is built on the first call only.
  static const KindCalls kinds[3] = {
      {{ZykSensorConfig_SensorCoordX, ZykSensorConfig_SensorCoordY, ZykSensorConfig_SensorCoordZ,
        ZykSensorConfig_SensorCoordA, ZykSensorConfig_SensorCoordB, ZykSensorConfig_SensorCoordC},
       ZykSensorConfig_SensorCoordMode,
       {ZykSensorConfig_SetSensorCoordX, ZykSensorConfig_SetSensorCoordY, ZykSensorConfig_SetSensorCoordZ,
        ZykSensorConfig_SetSensorCoordA, ZykSensorConfig_SetSensorCoordB, ZykSensorConfig_SetSensorCoordC},
       ZykSensorConfig_SetSensorCoordMode},
      {{ZykSensorConfig_SensorRigidCoordX, ZykSensorConfig_SensorRigidCoordY, ZykSensorConfig_SensorRigidCoordZ,
        ZykSensorConfig_SensorRigidCoordA, ZykSensorConfig_SensorRigidCoordB, ZykSensorConfig_SensorRigidCoordC},
       ZykSensorConfig_SensorRigidCoordMode,
       {ZykSensorConfig_SetSensorRigidCoordX, ZykSensorConfig_SetSensorRigidCoordY, ZykSensorConfig_SetSensorRigidCoordZ,
        ZykSensorConfig_SetSensorRigidCoordA, ZykSensorConfig_SetSensorRigidCoordB, ZykSensorConfig_SetSensorRigidCoordC},
       ZykSensorConfig_SetSensorRigidCoordMode},
      {{ZykSensorConfig_SensorPoseCoordX, ZykSensorConfig_SensorPoseCoordY, ZykSensorConfig_SensorPoseCoordZ,
        ZykSensorConfig_SensorPoseCoordA, ZykSensorConfig_SensorPoseCoordB, ZykSensorConfig_SensorPoseCoordC},
       ZykSensorConfig_SensorPoseCoordMode,
       {ZykSensorConfig_SetSensorPoseCoordX, ZykSensorConfig_SetSensorPoseCoordY, ZykSensorConfig_SetSensorPoseCoordZ,
        ZykSensorConfig_SetSensorPoseCoordA, ZykSensorConfig_SetSensorPoseCoordB, ZykSensorConfig_SetSensorPoseCoordC},
       ZykSensorConfig_SetSensorPoseCoordMode},
  };
  // Kind 1 to 3 maps to row kind - 1, so kind 2 gives kinds[1], the rigid calls. Any other kind
  // gives null, and the get and set methods then return without touching members or engine.
  return kind >= 1 && kind <= 3 ? &kinds[kind - 1] : nullptr;
}

// Tilt (A) and direction (B) of each target side, 1 to 12.
struct SideAngles {
  double tilt, direction;
};
// Looked up at targetSide - 1, so side 5 reads {20, 180}: tilt 20, direction 180.
constexpr SideAngles kSides[12] = {{45, 180}, {45, 0},  {135, 0}, {135, 180}, {20, 180},  {20, 0},
                                   {160, 180}, {160, 0}, {70, 180}, {110, 180}, {70, 0}, {110, 0}};

} // namespace

Coordinate::Coordinate() {
  TgIo::Register(*this, OriginX, "OriginX", "Origin X");
  TgIo::Register(*this, OriginY, "OriginY", "Origin Y");
  TgIo::Register(*this, OriginZ, "OriginZ", "Origin Z");
  TgIo::Register(*this, AngleX, "AngleX", "Rotation X");
  TgIo::Register(*this, AngleY, "AngleY", "Rotation Y");
  TgIo::Register(*this, AngleZ, "AngleZ", "Rotation Z");
  TgIo::Register(*this, mode, "mode", "Mode");
  // Only the three origins get "mm" and only the three angles "deg"; mode has no unit.
  for (auto* origin : {&OriginX, &OriginY, &OriginZ}) TgIo::SetUnits(*origin, "mm");
  for (auto* angle : {&AngleX, &AngleY, &AngleZ}) TgIo::SetUnits(*angle, "deg");
  // Option values are positions 0 to 5, so this order fixes each mode's stored number. The default
  // mode{1} selects the second entry.
  const char* const modes[] = {"Standard Angles ABC", "Euler Angles ZYX", "Euler Angles XYZ",
                               "Euler Angles ZYZ",    "Euler Angles ZXZ", "Affine Angles YZX"};
  for (int m = 0; m < 6; ++m) mode.AddOption(m, Nd::Tools::NdText(modes[m]));
}

void Coordinate::GetParamAttrs(ZykSensorConfig* config, int index, int kind) {
  const KindCalls* calls = CallsOf(kind);
  if (calls == nullptr) return;
  Tl::Params::Value<double>* members[6] = {&OriginX, &OriginY, &OriginZ, &AngleX, &AngleY, &AngleZ};
  // Members are listed in the same X, Y, Z, A, B, C order as the table, so reader k fills member
  // k.
  for (int k = 0; k < 6; ++k) members[k]->Set(calls->get[k](config, index));
  mode = calls->getMode(config, index);
}

void Coordinate::SetParamAttrs(ZykSensorConfig* config, int index, int kind) {
  const KindCalls* calls = CallsOf(kind);
  if (calls == nullptr) return;
  // The six values are copied out of the members first, in the writers' order.
  const double values[6] = {OriginX, OriginY, OriginZ, AngleX, AngleY, AngleZ};
  for (int k = 0; k < 6; ++k) TL_CHECK(calls->set[k](config, values[k], index), "TgIoSensorConfig::Coordinate::SetParamAttrs");
  TL_CHECK(calls->setMode(config, mode, index), "TgIoSensorConfig::Coordinate::SetParamAttrs");
}

// Does nothing, for any kind or index.
void Coordinate::UpdateParamAttrs(ZykSensorConfig*, int, int) {}

void Coordinate::UpdateTargetSideAngles(ZykSensorConfig* config, int index, int targetSide) {
  // A side of 0 or less, or a nonzero calibration status, returns at once. Both the angle members
  // and the engine are then left as they were.
  if (targetSide <= 0 || ZykSensorConfig_CalibrationStatus(config) != 0) return;
  const BodyCoordRecord body = ZykSensorConfig_CalibBodyCoord(config);
  // The calibration body is turned into a transform with the body's own stored mode.
  const ZykTransform3d bodyTransform = ZykGeomCommon_Transform3dWithMode(body, body.mode);
  // Only C, and for sides 1 to 12 also A and B, are filled into the zero record. A side above 12
  // keeps the zero record's A and B and turns by AngleZ alone.
  BodyCoordRecord side = ZykGeomCommon_ZeroTransformCoordinate(0);
  side.C = AngleZ;
  if (targetSide <= 12) {
    side.A = kSides[targetSide - 1].tilt;
    side.B = kSides[targetSide - 1].direction;
  }
  // The side transform is always built with mode 0, whatever this coordinate's mode is. The
  // product below is converted back with mode.
  const ZykTransform3d sideTransform = ZykGeomCommon_Transform3dWithMode(side, 0);
  // Body times side, in that order; a matrix product does not commute, so swapping the operands
  // changes the angles.
  const ZykTransform3d product = ZykGeomCommon_Matrix_AxB(bodyTransform, sideTransform);
  const BodyCoordRecord result = ZykGeomCommon_SetCoordinateUseMode(product, mode);
  // Only A and B of the result are used: tilt becomes AngleX and direction AngleY. AngleZ and the
  // origins keep their values.
  AngleX = result.A;
  AngleY = result.B;
  // The parameters change either way; the engine only where it lets the user edit.
  if (ZykSensorConfig_EditRigidCoordA(config) != 0) ZykSensorConfig_SetSensorRigidCoordA(config, AngleX, index);
  // AngleY is written into the engine's rigid B.
  if (ZykSensorConfig_EditRigidCoordB(config) != 0) ZykSensorConfig_SetSensorRigidCoordB(config, AngleY, index);
}

} // namespace TgIoSensorConfig
