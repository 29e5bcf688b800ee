// Rows of the per-sensor, per-axis and per-frame values: each row gives the C name, the value type,
// the record member, the key in configuration files and the check a setter applies. The C entry points
// (SensorConfig.cpp) and the configuration file (ConfigFields.cpp) are both made from these rows.
#pragma once
#include "Model.h"

// Sensor values whose setters take (config, value, index).
#define ZYK_SENSOR_VI_FIELDS(ROW)                                                            \
  ROW(SensorCoordX, double, affine.X, "affine.x", Any)                                      \
  ROW(SensorCoordY, double, affine.Y, "affine.y", Any)                                      \
  ROW(SensorCoordZ, double, affine.Z, "affine.z", Any)                                      \
  ROW(SensorCoordA, double, affine.A, "affine.a", Any)                                      \
  ROW(SensorCoordB, double, affine.B, "affine.b", Any)                                      \
  ROW(SensorCoordC, double, affine.C, "affine.c", Any)                                      \
  ROW(SensorCoordMode, int, affine.mode, "affine.mode", SensorMode)                         \
  ROW(SensorRigidCoordX, double, rigid.X, "rigid.x", Any)                                   \
  ROW(SensorRigidCoordY, double, rigid.Y, "rigid.y", Any)                                   \
  ROW(SensorRigidCoordZ, double, rigid.Z, "rigid.z", Any)                                   \
  ROW(SensorRigidCoordA, double, rigid.A, "rigid.a", Any)                                   \
  ROW(SensorRigidCoordB, double, rigid.B, "rigid.b", Any)                                   \
  ROW(SensorRigidCoordC, double, rigid.C, "rigid.c", Any)                                   \
  ROW(SensorRigidCoordMode, int, rigid.mode, "rigid.mode", SensorMode)                      \
  ROW(SensorPoseCoordX, double, pose.X, "pose.x", Any)                                      \
  ROW(SensorPoseCoordY, double, pose.Y, "pose.y", Any)                                      \
  ROW(SensorPoseCoordZ, double, pose.Z, "pose.z", Any)                                      \
  ROW(SensorPoseCoordA, double, pose.A, "pose.a", Any)                                      \
  ROW(SensorPoseCoordB, double, pose.B, "pose.b", Any)                                      \
  ROW(SensorPoseCoordC, double, pose.C, "pose.c", Any)                                      \
  ROW(SensorPoseCoordMode, int, pose.mode, "pose.mode", SensorMode)                         \
  ROW(SensorXReversed, int, xReversed, "input.xReversed", Flag)                             \
  ROW(SensorYReversed, int, yReversed, "input.yReversed", Flag)                             \
  ROW(SensorZReversed, int, zReversed, "input.zReversed", Flag)                             \
  ROW(SensorOffsetX, double, offsetX, "input.offsetX", Any)                                 \
  ROW(SensorXRange, double, xRange, "input.xRange", Any)                                    \
  ROW(SensorStartX, double, startX, "input.startX", Any)                                    \
  ROW(SensorSeriesNumber, int, seriesNumber, "spec.seriesNumber", Any)                      \
  ROW(SensorColor, unsigned, color, "spec.color", Any)                                      \
  ROW(SensorGroup, int, group, "spec.group", Group)                                         \
  ROW(BodyFaceIndex, int, bodyFace, "spec.bodyFace", Face)                                  \
  ROW(SensorFixedOnRobot, int, fixedOnRobot, "spec.fixedOnRobot", Flag)                     \
  ROW(SensorXResolution, double, xResolution, "spec.xResolution", Any)                      \
  ROW(SensorYResolution, double, yResolution, "spec.yResolution", Any)                      \
  ROW(SensorXRangeMin, double, xRangeMin, "spec.xRangeMin", Any)                            \
  ROW(SensorXRangeMax, double, xRangeMax, "spec.xRangeMax", Any)                            \
  ROW(SensorYRangeMin, double, yRangeMin, "spec.yRangeMin", Any)                            \
  ROW(SensorYRangeMax, double, yRangeMax, "spec.yRangeMax", Any)                            \
  ROW(SensorZRange, double, zRange, "spec.zRange", Any)                                     \
  ROW(SensorClearanceDistance, double, clearance, "spec.clearance", Any)

// Sensor values whose setters take (config, index, value): the axis that carries the sensor.
#define ZYK_SENSOR_IV_FIELDS(ROW)                                                            \
  ROW(SensorAxisUsed, int, axisUsed, "axis.used", Flag)                                     \
  ROW(SensorAxisStartPosition, double, axisStart, "axis.start", Any)                        \
  ROW(SensorAxisEndPosition, double, axisEnd, "axis.end", Any)                              \
  ROW(SensorAxisZeroPosition, double, axisZero, "axis.zero", Any)                           \
  ROW(SensorAxisStep, double, axisStep, "axis.step", Any)                                   \
  ROW(SensorAxisDirectionA, double, axisDirA, "axis.directionA", Any)                       \
  ROW(SensorAxisDirectionB, double, axisDirB, "axis.directionB", Any)

// Values kept by sensor that the interface only writes: the size (setters (config, value, index)), the
// scan rate and camera mode (setters (config, index, value)) and the colour correction, written as one
// record (ZykSensorConfig_SetCameraColorCorrection).
#define ZYK_SENSOR_SIZE_FIELDS(ROW)                                                          \
  ROW(SensorSizeX, double, dimension.X, "spec.dimensionX", Any)                             \
  ROW(SensorSizeY, double, dimension.Y, "spec.dimensionY", Any)                             \
  ROW(SensorSizeZ, double, dimension.Z, "spec.dimensionZ", Any)
// Both rows take (config, index, value) setters. Scan rate passes any double. The camera mode is
// held as unsigned and goes through the CameraMode check, so only 0 to 5 are stored from the C
// entry points or the configuration file.
#define ZYK_SENSOR_IV_SET_FIELDS(ROW)                                                        \
  ROW(SensorScanRate, double, scanRate, "spec.scanRate", Any)                               \
  ROW(CameraMode, unsigned, cameraMode, "camera.mode", CameraMode)
// The three channels are float members of colorCorrection and each uses the Any check. A record
// written in one call is therefore stored channel by channel with no range test.
#define ZYK_SENSOR_CORRECTION_FIELDS(ROW)                                                    \
  ROW(CameraCorrectionR, float, colorCorrection.R, "camera.r", Any)                         \
  ROW(CameraCorrectionG, float, colorCorrection.G, "camera.g", Any)                         \
  ROW(CameraCorrectionB, float, colorCorrection.B, "camera.b", Any)
// Expands the size, scan-rate/camera-mode and colour-correction lists in that order. A single ROW
// macro applied here yields all eight rows in one sequence, and their order follows that
// expansion.
#define ZYK_SENSOR_OTHER_FIELDS(ROW)                                                         \
  ZYK_SENSOR_SIZE_FIELDS(ROW) ZYK_SENSOR_IV_SET_FIELDS(ROW) ZYK_SENSOR_CORRECTION_FIELDS(ROW)

// Motion axes: (config, axis) getters, (config, axis, value) setters.
#define ZYK_AXIS_FIELDS(ROW)                                                                 \
  ROW(AxisUsed, int, used, "used", Flag)                                                    \
  ROW(AxisStartPosition, double, start, "start", Any)                                       \
  ROW(AxisEndPosition, double, end, "end", Any)                                             \
  ROW(AxisZeroPosition, double, zero, "zero", Any)                                          \
  ROW(AxisStep, double, step, "step", Any)                                                  \
  ROW(AxisOrderIndex, int, orderIndex, "order", Any)                                        \
  ROW(AxisScaling, double, scaling, "scaling", Any)

// Axis placement, written one value at a time (SetAxisCoordinateX ...).
#define ZYK_AXIS_COORD_FIELDS(ROW)                                                           \
  ROW(AxisCoordinateX, double, X, "x", Any)                                                 \
  ROW(AxisCoordinateY, double, Y, "y", Any)                                                 \
  ROW(AxisCoordinateZ, double, Z, "z", Any)                                                 \
  ROW(AxisCoordinateA, double, A, "a", Any)                                                 \
  ROW(AxisCoordinateB, double, B, "b", Any)

// Frames: (config, frame) getters, (config, frame, value) setters.
#define ZYK_FRAME_FIELDS(ROW)                                                                \
  ROW(FrameProfileOffset, int, profileOffset, "profileOffset", Any)                         \
  ROW(FrameProfileCount, int, profileCount, "profileCount", Any)                            \
  ROW(FrameSensorGroup, int, sensorGroup, "sensorGroup", Any)                               \
  ROW(FrameProfileModified, int, modified, "modified", Flag)

namespace ZykTopo::Check {

// Each check gets the value by reference before it is stored: false rejects it, and a check may
// rewrite it in place. Any is a template, so the one name fits the double, int, unsigned and float
// rows. It accepts every value and leaves it as it is.
template <class T> bool Any(T&) { return true; }
// Flag never rejects; it folds every value to 0 or 1. A configuration holding 7 or -3 stores 1,
// and 0 stays 0, so each row marked Flag holds only those two values once set.
inline bool Flag(int& v) {
  v = v != 0 ? 1 : 0;
  return true;
}
// Accepts the six modes 0 to 5 inclusive; -1 or 6 is rejected. Unlike BodyMode below, 14 is not
// let through, so a sensor's affine, rigid or pose mode cannot take it.
inline bool SensorMode(int& v) { return v >= 0 && v <= 5; }
// Accepts -1 through 4, six values in all. -1 is the only negative group let through, so -2 fails,
// and so does 5.
inline bool Group(int& v) { return v >= -1 && v <= 4; }
// Accepts body faces 0 to 12, thirteen values; 13 or any negative index fails.
inline bool Face(int& v) { return v >= 0 && v <= 12; }
// Only an upper bound is tested because an unsigned value cannot be below zero. 0 to 5 pass and 6
// fails.
inline bool CameraMode(unsigned& v) { return v <= 5; }
// Modes of a body placement.
inline bool BodyMode(int v) { return (v >= 0 && v <= 5) || v == 14; }

} // namespace ZykTopo::Check
