/* Sensor configuration of an element: sixteen sensors, ten motion axes, 33 frames, the calibration
 * body's placement and the calibration state. Reached with ZykElement_SensorConfig, which may answer
 * null. An index outside its range makes a getter answer 0 and a setter answer zERROR_RANGE. */
#ifndef ZYK_TOPO_GEOM_SENSOR_CONFIG_H
#define ZYK_TOPO_GEOM_SENSOR_CONFIG_H

#include <ZykTopoGeomLib/ZykTypes.h>

/* Every function below takes the handle that ZykElement_SensorConfig answers; since that call may
   answer null, check the handle once before the first call. Argument order differs between groups:
   some setters take (value, index) and others (index, value). */
ZYK_BEGIN

/* Sensor model id (see the catalogue in the sensor-model options); a change of model loads the model's
 * type code and default specification. Unknown ids are refused with zERROR_PARAMETER. */
ZYK_API int ZykSensorConfig_SensorMode(ZykSensorConfig* config, int index);
/* The model goes after the index here, unlike the per-sensor setters further down. A model change
   reloads the type code and default specification, so set the model first: sizes or a scan rate
   set earlier may be replaced by the new model's defaults. */
ZYK_API zStatus ZykSensorConfig_SetSensorMode(ZykSensorConfig* config, int index, int model);
/* Type code of the sensor's model: thousands 3 or 7 mark a sensor placed by its rigid coordinate,
 * 1 an end effector, 0 an unused slot. */
ZYK_API int ZykSensorConfig_SensorType(ZykSensorConfig* config, int index);
/* The three dimension values are read back together; their setters below change one component at a
   time. */
ZYK_API ZykVector3d ZykSensorConfig_SensorDimension(ZykSensorConfig* config, int index);
/* Value before index, as in the other size setters; an index outside 0..15 gives zERROR_RANGE and
   changes nothing. */
ZYK_API zStatus ZykSensorConfig_SetSensorSizeX(ZykSensorConfig* config, double value, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorSizeY(ZykSensorConfig* config, double value, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorSizeZ(ZykSensorConfig* config, double value, int index);
/* Index before value, the reverse of the size setters just above. SetSensorScanRate(config, 2,
   500.0) sets sensor 2, while SetSensorSizeX(config, 500.0, 2) is the matching size call; a
   swapped call still compiles through the numeric conversions. */
ZYK_API zStatus ZykSensorConfig_SetSensorScanRate(ZykSensorConfig* config, int index, double value);
/* Camera decoding of raw colour images: 0 monochrome, 1..4 Bayer patterns, 5 colour image. */
ZYK_API zStatus ZykSensorConfig_SetCameraMode(ZykSensorConfig* config, int index, unsigned int mode);
/* Index before value, as for the scan rate; the correction is passed as a whole struct. */
ZYK_API zStatus ZykSensorConfig_SetCameraColorCorrection(ZykSensorConfig* config, int index,
                                                         ZykColorCorrection correction);
/* The sensor shown by the engine: -1 none, 0..count-1 one sensor, count all sensors. `editable` is the
 * answer of ZykSensorConfig_DisplaySensorIndexEditable; with 0 the engine keeps its own choice. */
ZYK_API zStatus ZykSensorConfig_SetDisplaySensorIndex(ZykSensorConfig* config, int displayIndex, int editable);

/* Calibration state: a non-zero status means the configuration is calibrated; the date is a text
 * ("Not Aligned" until a calibration sets it). */
ZYK_API int ZykSensorConfig_CalibrationStatus(ZykSensorConfig* config);
/* Test CalibrationStatus to learn whether the configuration is calibrated; the date is display
   text only, and "Not Aligned" is just the text shown before any calibration. */
ZYK_API const char* ZykSensorConfig_CalibrationDate(ZykSensorConfig* config);
/* The record carries its own angle mode. ZykGeomCommon_Transform3dWithMode ignores that field, so
   pass the record's mode explicitly when turning this placement into a transform. */
ZYK_API BodyCoordRecord ZykSensorConfig_CalibBodyCoord(ZykSensorConfig* config);
/* Modes 0, 1, 2, 3, 4, 5 and 14 are accepted. */
ZYK_API zStatus ZykSensorConfig_SetCalibBodyCoord(ZykSensorConfig* config, BodyCoordRecord coord);

/* Bit set of the motion axes the engine offers (bit i: axis i). */
ZYK_API unsigned int ZykSensorConfig_AllowedAxes(ZykSensorConfig* config);
/* The axis's placement record; mode 0. */
ZYK_API BodyCoordRecord ZykSensorConfig_AxisCoordinate(ZykSensorConfig* config, int axis);
/* Only X, Y, Z, A and B can be set; there is no C setter. ZykSensorConfig_AxisCoordinate answers
   mode 0, so read these angles in mode 0. AxisLocationX/Y/ZEditable report whether the engine
   leaves the location to the user. */
ZYK_API zStatus ZykSensorConfig_SetAxisCoordinateX(ZykSensorConfig* config, int axis, double value);
ZYK_API zStatus ZykSensorConfig_SetAxisCoordinateY(ZykSensorConfig* config, int axis, double value);
ZYK_API zStatus ZykSensorConfig_SetAxisCoordinateZ(ZykSensorConfig* config, int axis, double value);
ZYK_API zStatus ZykSensorConfig_SetAxisCoordinateA(ZykSensorConfig* config, int axis, double value);
ZYK_API zStatus ZykSensorConfig_SetAxisCoordinateB(ZykSensorConfig* config, int axis, double value);

/* Frame positions of the six scan axes (0 x, 1 y, 2 z, 3 rx, 4 ry, 5 rz). */
ZYK_API double ZykSensorConfig_FrameProfileStartPosition(ZykSensorConfig* config, int frame, int axis);
/* A 0 read here cannot be told apart from an out-of-range frame (beyond 32) or axis (beyond 5),
   because both getters answer 0 in that case. */
ZYK_API double ZykSensorConfig_FrameProfileEndPosition(ZykSensorConfig* config, int frame, int axis);
/* Order is frame, axis, value. zERROR_RANGE is answered when either index is outside its range;
   for example, frame 33 or axis 6. */
ZYK_API zStatus ZykSensorConfig_SetFrameProfileStartPosition(ZykSensorConfig* config, int frame, int axis,
                                                             double value);
ZYK_API zStatus ZykSensorConfig_SetFrameProfileEndPosition(ZykSensorConfig* config, int frame, int axis,
                                                           double value);

/* Per sensor (index 0..15): getters (config, index); setters (config, value, index). */
ZYK_API double ZykSensorConfig_SensorCoordX(ZykSensorConfig* config, int index);
/* Each placement group (Coord, RigidCoord, PoseCoord) has its own mode, which tells how that
   group's A, B and C angles are read, as in ZykGeomCommon. Every setter in this block takes the
   value before the sensor index. */
ZYK_API zStatus ZykSensorConfig_SetSensorCoordX(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorCoordY(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorCoordY(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorCoordZ(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorCoordZ(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorCoordA(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorCoordA(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorCoordB(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorCoordB(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorCoordC(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorCoordC(ZykSensorConfig* config, double value, int index);
/* A changed mode makes the stored A, B and C be read under the new convention. Convert them with
   ZykGeomCommon (transform in the old mode, placement in the new one) if the pose must stay the
   same. */
ZYK_API int ZykSensorConfig_SensorCoordMode(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorCoordMode(ZykSensorConfig* config, int value, int index);
/* The rigid coordinate places the sensor when the thousands digit of ZykSensorConfig_SensorType is
   3 or 7. For example, 7005 / 1000 = 7 takes this group, while 1005 marks an end effector.
   EditRigidCoordA and EditRigidCoordB report whether those two angles are left to the user. */
ZYK_API double ZykSensorConfig_SensorRigidCoordX(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorRigidCoordX(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorRigidCoordY(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorRigidCoordY(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorRigidCoordZ(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorRigidCoordZ(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorRigidCoordA(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorRigidCoordA(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorRigidCoordB(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorRigidCoordB(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorRigidCoordC(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorRigidCoordC(ZykSensorConfig* config, double value, int index);
ZYK_API int ZykSensorConfig_SensorRigidCoordMode(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorRigidCoordMode(ZykSensorConfig* config, int value, int index);
/* EditPoseCoordX reports whether the pose X value is left to the user; the remaining pose
   components have no editability query of their own. */
ZYK_API double ZykSensorConfig_SensorPoseCoordX(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorPoseCoordX(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorPoseCoordY(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorPoseCoordY(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorPoseCoordZ(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorPoseCoordZ(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorPoseCoordA(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorPoseCoordA(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorPoseCoordB(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorPoseCoordB(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorPoseCoordC(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorPoseCoordC(ZykSensorConfig* config, double value, int index);
ZYK_API int ZykSensorConfig_SensorPoseCoordMode(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorPoseCoordMode(ZykSensorConfig* config, int value, int index);
/* Flags for each sensor axis direction, stored as int; EditXReversed, EditYReversed and
   EditZReversed give their editability. */
ZYK_API int ZykSensorConfig_SensorXReversed(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorXReversed(ZykSensorConfig* config, int value, int index);
ZYK_API int ZykSensorConfig_SensorYReversed(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorYReversed(ZykSensorConfig* config, int value, int index);
ZYK_API int ZykSensorConfig_SensorZReversed(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorZReversed(ZykSensorConfig* config, int value, int index);
/* EditOffsetX gives the editability of this value, and EditXRange that of the X range below. */
ZYK_API double ZykSensorConfig_SensorOffsetX(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorOffsetX(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorXRange(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorXRange(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorStartX(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorStartX(ZykSensorConfig* config, double value, int index);
/* SensorSeriesNumberEditable reports whether the engine leaves the series number to the user. */
ZYK_API int ZykSensorConfig_SensorSeriesNumber(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorSeriesNumber(ZykSensorConfig* config, int value, int index);
/* The colour is an unsigned value on both getter and setter, so a packed colour keeps its top bit. */
ZYK_API unsigned ZykSensorConfig_SensorColor(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorColor(ZykSensorConfig* config, unsigned value, int index);
/* The sensor group of each sensor; frames pick a group through
   ZykSensorConfig_SetFrameSensorGroup. */
ZYK_API int ZykSensorConfig_SensorGroup(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorGroup(ZykSensorConfig* config, int value, int index);
ZYK_API int ZykSensorConfig_BodyFaceIndex(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetBodyFaceIndex(ZykSensorConfig* config, int value, int index);
/* Int flag per sensor, following the same (value, index) setter order. */
ZYK_API int ZykSensorConfig_SensorFixedOnRobot(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorFixedOnRobot(ZykSensorConfig* config, int value, int index);
/* Resolution and range limits are per sensor doubles; the setters take value before index like the
   rest of this block. */
ZYK_API double ZykSensorConfig_SensorXResolution(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorXResolution(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorYResolution(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorYResolution(ZykSensorConfig* config, double value, int index);
/* The minimum and maximum are stored as separate values, and nothing here shows them checked
   against each other, so set both when changing a range. */
ZYK_API double ZykSensorConfig_SensorXRangeMin(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorXRangeMin(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorXRangeMax(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorXRangeMax(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorYRangeMin(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorYRangeMin(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorYRangeMax(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorYRangeMax(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorZRange(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorZRange(ZykSensorConfig* config, double value, int index);
ZYK_API double ZykSensorConfig_SensorClearanceDistance(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorClearanceDistance(ZykSensorConfig* config, double value, int index);

/* The axis carrying a sensor (index 0..15): getters (config, index); setters (config, index, value). */
ZYK_API int ZykSensorConfig_SensorAxisUsed(ZykSensorConfig* config, int index);
/* These per-sensor axis setters take the index before the value, the reverse of the block above.
   Their editability queries are SensorAxisUsedEditable through SensorAxisDirectionEditable. */
ZYK_API zStatus ZykSensorConfig_SetSensorAxisUsed(ZykSensorConfig* config, int index, int value);
ZYK_API double ZykSensorConfig_SensorAxisStartPosition(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorAxisStartPosition(ZykSensorConfig* config, int index, double value);
ZYK_API double ZykSensorConfig_SensorAxisEndPosition(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorAxisEndPosition(ZykSensorConfig* config, int index, double value);
ZYK_API double ZykSensorConfig_SensorAxisZeroPosition(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorAxisZeroPosition(ZykSensorConfig* config, int index, double value);
/* The step is stored per sensor, independently of the start, end and zero positions. */
ZYK_API double ZykSensorConfig_SensorAxisStep(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorAxisStep(ZykSensorConfig* config, int index, double value);
/* Only two direction angles exist, A and B, each with a getter and a setter. */
ZYK_API double ZykSensorConfig_SensorAxisDirectionA(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorAxisDirectionA(ZykSensorConfig* config, int index, double value);
ZYK_API double ZykSensorConfig_SensorAxisDirectionB(ZykSensorConfig* config, int index);
ZYK_API zStatus ZykSensorConfig_SetSensorAxisDirectionB(ZykSensorConfig* config, int index, double value);

/* Motion axes (0 X, 1 Y, 2 Z, 3 Rx, 4 Ry, 5 Rz, 6 X1, 7 X2, 8 YY, 9 sensor Y): getters (config, axis);
 * setters (config, axis, value). */
ZYK_API int ZykSensorConfig_AxisUsed(ZykSensorConfig* config, int axis);
/* Axis index 0..9 as listed above, then the value. ZykSensorConfig_AllowedAxes tells which axes
   the engine offers; for example, 0x5 has bits 0 and 2 set, offering X and Z. */
ZYK_API zStatus ZykSensorConfig_SetAxisUsed(ZykSensorConfig* config, int axis, int value);
ZYK_API double ZykSensorConfig_AxisStartPosition(ZykSensorConfig* config, int axis);
ZYK_API zStatus ZykSensorConfig_SetAxisStartPosition(ZykSensorConfig* config, int axis, double value);
ZYK_API double ZykSensorConfig_AxisEndPosition(ZykSensorConfig* config, int axis);
ZYK_API zStatus ZykSensorConfig_SetAxisEndPosition(ZykSensorConfig* config, int axis, double value);
ZYK_API double ZykSensorConfig_AxisZeroPosition(ZykSensorConfig* config, int axis);
ZYK_API zStatus ZykSensorConfig_SetAxisZeroPosition(ZykSensorConfig* config, int axis, double value);
/* The axis step is stored apart from the start and end positions; AxisStepEditable reports whether
   it is left to the user. */
ZYK_API double ZykSensorConfig_AxisStep(ZykSensorConfig* config, int axis);
ZYK_API zStatus ZykSensorConfig_SetAxisStep(ZykSensorConfig* config, int axis, double value);
/* AxisOrderEditable reports whether this index is left to the user. */
ZYK_API int ZykSensorConfig_AxisOrderIndex(ZykSensorConfig* config, int axis);
ZYK_API zStatus ZykSensorConfig_SetAxisOrderIndex(ZykSensorConfig* config, int axis, int value);
/* AxisScalingEditable reports whether the scaling is left to the user. */
ZYK_API double ZykSensorConfig_AxisScaling(ZykSensorConfig* config, int axis);
ZYK_API zStatus ZykSensorConfig_SetAxisScaling(ZykSensorConfig* config, int axis, double value);

/* The sensors in use (the global sensor count), as the frames' sensor groups count them. */
ZYK_API int ZykSensorConfig_SensorCount(ZykSensorConfig* config);

/* Frames (0..32): getters (config, frame); setters (config, frame, value). */
ZYK_API int ZykSensorConfig_FrameProfileOffset(ZykSensorConfig* config, int frame);
/* Frame index 0..32 then the value; frames beyond the global frame count still hold values.
   ProfileOffsetEditable and ProfileCountEditable give the editability. */
ZYK_API zStatus ZykSensorConfig_SetFrameProfileOffset(ZykSensorConfig* config, int frame, int value);
ZYK_API int ZykSensorConfig_FrameProfileCount(ZykSensorConfig* config, int frame);
ZYK_API zStatus ZykSensorConfig_SetFrameProfileCount(ZykSensorConfig* config, int frame, int value);
/* The group chosen here is matched against each sensor's SensorGroup; FrameSensorGroupEditable
   reports whether it is left to the user. */
ZYK_API int ZykSensorConfig_FrameSensorGroup(ZykSensorConfig* config, int frame);
ZYK_API zStatus ZykSensorConfig_SetFrameSensorGroup(ZykSensorConfig* config, int frame, int value);
/* Int flag per frame, set and read like the other frame values. */
ZYK_API int ZykSensorConfig_FrameProfileModified(ZykSensorConfig* config, int frame);
ZYK_API zStatus ZykSensorConfig_SetFrameProfileModified(ZykSensorConfig* config, int frame, int value);

/* Editability queries: non-zero when the engine leaves the values to the user. */
ZYK_API int ZykSensorConfig_SensorSeriesNumberEditable(ZykSensorConfig* config);
/* Each query answers for the whole configuration, not per sensor or axis; ask it just before the
   related setter so its answer is current. */
ZYK_API int ZykSensorConfig_EditUseQorvParameters(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_UseRobotControl(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditSensorType(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditPoseCoordX(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_SensorAxisUsedEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_SensorPropertyEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditXReversed(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditYReversed(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditZReversed(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditOffsetX(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditXRange(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_SensorAxisStartEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_SensorAxisEndEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_SensorAxisZeroPosEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_SensorAxisStepEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_SensorAxisDirectionEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditRigidCoordA(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_EditRigidCoordB(ZykSensorConfig* config);
/* Pass this answer straight to SetDisplaySensorIndex. For example, with two sensors, displayIndex
   -1 shows none, 0 or 1 shows that sensor, and 2 shows both; with an answer of 0 the engine keeps
   its own choice. */
ZYK_API int ZykSensorConfig_DisplaySensorIndexEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisUsedEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisStartPositionEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisEndPositionEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisZeroPositionEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisStepEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisDirectionEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisOrderEditable(ZykSensorConfig* config);
/* Scaling editability is reported apart from the order and location queries around it. */
ZYK_API int ZykSensorConfig_AxisScalingEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisLocationXEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisLocationYEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_AxisLocationZEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_ProfileOffsetEditable(ZykSensorConfig* config);
ZYK_API int ZykSensorConfig_ProfileCountEditable(ZykSensorConfig* config);
/* Frame sensor groups have their own editability, apart from the frame offsets and counts. */
ZYK_API int ZykSensorConfig_FrameSensorGroupEditable(ZykSensorConfig* config);

ZYK_END

#endif
