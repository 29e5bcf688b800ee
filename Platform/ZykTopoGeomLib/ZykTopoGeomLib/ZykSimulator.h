/* The simulator's values (tree 7052): the scanned stream, the errors and noise added to it, the bottom
 * plane, the body placement and the tool-level switches. Getters answer the value, setters a status,
 * queries (ending in Editable) non-zero when the engine leaves the value to the user. A setter with an
 * `editable` argument keeps the engine's value when it is 0 and answers 1; a value out of its range is
 * refused with zERROR_PARAMETER and changes nothing.
 *
 * What a run does with them (ZykElement_Run on tree 7052, start processing on): the selected calibration
 * body (or, with no body type, the mesh loaded through the external files) is tessellated, scaled by the
 * body scale, placed by the body coordinate (standard angles: direction B, tilt A, rotation C), set on
 * the optional bottom plane (at z = 0, centred on the origin) and seen by the sensor, whose motion axis
 * is tilted by axis error A towards direction axis error B, whose X is off by the misalignment and
 * whose Z is off by the displacement error. The scan looks down on InputSizeX x InputSizeY points
 * centred on the origin, InputPixelPitch apart in X and InputStepY apart in Y; the highest surface
 * wins, a point that sees nothing is null. Noise (normal, standard deviation NoiseLevel) comes from the
 * engine's own generator, seeded by the run's number on the element, so runs repeat exactly. */
#ifndef ZYK_TOPO_GEOM_SIMULATOR_H
#define ZYK_TOPO_GEOM_SIMULATOR_H

#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

/* The body coordinate: X, Y, Z in mm, A (tilt), B (direction), C (rotation) in degrees, and the angle
 * mode the engine reads them in (always 0, standard angles) as the seventh value. */
typedef struct ZykBodyCoordinate7d {
  double v[7];
} ZykBodyCoordinate7d;

#define ZYK_SCAN_MAX_SIZE 8192 /* largest InputSizeX and InputSizeY */

/* Source types of the stream: 0 uniform height map, 1 raw point cloud, 2 mesh. */
ZYK_API int ZykGlobalParams_InputSourceType(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetInputSourceType(ZykGlobalParams* gp, int type, int editable);
ZYK_API int ZykGlobalParams_InputSourceTypeEditable(ZykGlobalParams* gp);
/* Point pitch in X (mm, above 0 up to 1000). */
ZYK_API double ZykGlobalParams_InputPixelPitch(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetInputPixelPitch(ZykGlobalParams* gp, double pitch, int editable);
ZYK_API int ZykGlobalParams_InputPixelPitchEditable(ZykGlobalParams* gp);
/* Motion step in Y (mm, above 0 up to 1000). */
ZYK_API double ZykGlobalParams_InputStepY(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetInputStepY(ZykGlobalParams* gp, double step, int editable);
ZYK_API int ZykGlobalParams_InputStepYEditable(ZykGlobalParams* gp);
/* Points per row and rows (1 .. ZYK_SCAN_MAX_SIZE). */
ZYK_API int ZykGlobalParams_InputSizeX(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetInputSizeX(ZykGlobalParams* gp, int size, int editable);
ZYK_API int ZykGlobalParams_InputSizeXEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_InputSizeY(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetInputSizeY(ZykGlobalParams* gp, int size, int editable);
ZYK_API int ZykGlobalParams_InputSizeYEditable(ZykGlobalParams* gp);
/* Scale of the body (above 0 up to 1000). */
ZYK_API double ZykGlobalParams_BodyScale(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetBodyScale(ZykGlobalParams* gp, double scale, int editable);
ZYK_API int ZykGlobalParams_BodyScaleEditable(ZykGlobalParams* gp);

/* Sensor misalignment in X (mm): read as SensorMisalignment, written as Misalignment. */
ZYK_API double ZykGlobalParams_SensorMisalignment(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_SensorMisalignmentEditable(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetMisalignment(ZykGlobalParams* gp, double mm, int editable);
ZYK_API int ZykGlobalParams_MisalignmentEditable(ZykGlobalParams* gp);
/* Displacement error in Z (mm): read as DisplacementError, written as Scaling. */
ZYK_API double ZykGlobalParams_DisplacementError(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_DisplacementErrorEditable(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetScaling(ZykGlobalParams* gp, double mm, int editable);
ZYK_API int ZykGlobalParams_ScalingEditable(ZykGlobalParams* gp);
/* Standard deviation of the height noise (mm, 0 up to 100). */
ZYK_API double ZykGlobalParams_NoiseLevel(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetNoiseLevel(ZykGlobalParams* gp, double mm, int editable);
ZYK_API int ZykGlobalParams_NoiseLevelEditable(ZykGlobalParams* gp);
/* Tilt of the motion axis (degrees, -90 .. 90) and the direction it tilts towards (degrees). */
ZYK_API double ZykGlobalParams_AxisErrorA(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetAxisErrorA(ZykGlobalParams* gp, double degrees, int editable);
ZYK_API int ZykGlobalParams_AxisErrorAEditable(ZykGlobalParams* gp);
ZYK_API double ZykGlobalParams_AxisErrorB(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetAxisErrorB(ZykGlobalParams* gp, double degrees, int editable);
ZYK_API int ZykGlobalParams_AxisErrorBEditable(ZykGlobalParams* gp);

/* The bottom plane (width in X, length in Y, mm, 0 up to 100000) and its checkerboard texture. */
ZYK_API int ZykGlobalParams_UseBottomPlane(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetUseBottomPlane(ZykGlobalParams* gp, int use, int editable);
ZYK_API int ZykGlobalParams_UseBottomPlaneEditable(ZykGlobalParams* gp);
ZYK_API double ZykGlobalParams_BottomPlaneWidth(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetBottomPlaneWidth(ZykGlobalParams* gp, double mm);
ZYK_API double ZykGlobalParams_BottomPlaneLength(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetBottomPlaneLength(ZykGlobalParams* gp, double mm);
ZYK_API int ZykGlobalParams_SimulatorCheckBoardUsed(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetSimulatorCheckBoardUsed(ZykGlobalParams* gp, int used);
/* Side of one checkerboard field (mm, above 0 up to 100000). */
ZYK_API double ZykGlobalParams_CheckerBoardSpacing(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetCheckerBoardSpacing(ZykGlobalParams* gp, double mm, int editable);
ZYK_API int ZykGlobalParams_CheckerBoardSpacingEditable(ZykGlobalParams* gp);

ZYK_API int ZykGlobalParams_ResetCalibration(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetResetCalibration(ZykGlobalParams* gp, int reset, int editable);
ZYK_API int ZykGlobalParams_ResetCalibrationEditable(ZykGlobalParams* gp);

/* The body placement; angles and origin must be finite numbers. */
ZYK_API ZykBodyCoordinate7d ZykGlobalParams_BodyCoordinate(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_BodyCoordinateEditable(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetBodyCoordinateX(ZykGlobalParams* gp, double mm);
ZYK_API zStatus ZykGlobalParams_SetBodyCoordinateY(ZykGlobalParams* gp, double mm);
ZYK_API zStatus ZykGlobalParams_SetBodyCoordinateZ(ZykGlobalParams* gp, double mm);
ZYK_API zStatus ZykGlobalParams_SetBodyCoordinateA(ZykGlobalParams* gp, double degrees);
ZYK_API zStatus ZykGlobalParams_SetBodyCoordinateB(ZykGlobalParams* gp, double degrees);
ZYK_API zStatus ZykGlobalParams_SetBodyCoordinateC(ZykGlobalParams* gp, double degrees);

/* Switches of the tool level. The body file and its viewer are not on this machine: the viewer query
 * answers 0 and the two switches are only kept. */
ZYK_API zStatus ZykGlobalParams_SetStoreBcdFile(ZykGlobalParams* gp, int store);
ZYK_API int ZykGlobalParams_StoreBcdFileEditable(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetUseBcdViewerEnabled(ZykGlobalParams* gp, int use);
ZYK_API int ZykGlobalParams_UseBcdViewerEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_BcdViewerExists(ZykGlobalParams* gp);
/* Arrayed data on or off: a change moves a selected height map between the surface output and the
 * arrayed height map, and a selected point cloud between the point cloud and the arrayed raw surface. */
ZYK_API zStatus ZykGlobalParams_SetEnableUseArrayedData(ZykGlobalParams* gp, int enable);
ZYK_API zStatus ZykGlobalParams_SetTimeMeasurement(ZykGlobalParams* gp, int on);
ZYK_API zStatus ZykGlobalParams_UpdateSurfaceOutMode(ZykGlobalParams* gp, int mode, int flags);

ZYK_END

#endif
