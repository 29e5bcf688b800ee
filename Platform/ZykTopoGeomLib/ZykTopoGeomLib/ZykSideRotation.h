/* Side rotation alignment (tree 7016): two sensors look at a cylinder target lying along their Y (the
 * direction their profiles advance in) and the engine fits, per sensor, the cylinder's axis to what that
 * sensor saw by least squares (radius the target's, or fitted too when the target has none).
 *
 * The input surface holds the profiles of both sensors as rows. A row belongs to the first frame whose
 * profile range (offset, count) holds it, and to the lowest sensor of that frame's sensor group that is
 * in use; a row in no frame belongs to sensor 1; a row whose group names no sensor in use is left out.
 * The sampling step of the item after 7016 (third sensitivity: 0..4 for every 1st, 2nd, 4th, 8th or 32nd
 * row and column) thins the points the fit uses.
 *
 * Each run sends, for sensor 1 and sensor 2, the placement of the cylinder's frame in that sensor's
 * coordinates as six measurements (outputs "Sensor1X" .. "Sensor1C", "Sensor2X" .. "Sensor2C"): X and Z
 * where the axis crosses the sensor's y = 0, Y 0, the angles in the output angle convention (the frame's
 * Y runs along the axis, its X as close to the sensor's X as the axis allows). A sensor not in use, or
 * whose points do not determine a cylinder, sends invalid measurements and leaves a warning. Switched
 * outputs: "Surface" the input with every height counted from its sensor's fitted axis, and
 * "DifferenceSurface" the radial residual of every point (distance from the axis less the radius). */
#ifndef ZYK_TOPO_GEOM_SIDE_ROTATION_H
#define ZYK_TOPO_GEOM_SIDE_ROTATION_H

#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

/* The angle convention of the sent placements: 0 standard angles ABC, 1 Euler ZYX, 2 Euler XYZ, 3 Euler
 * ZYZ, 4 Euler ZXZ, 5 affine YZX (the modes of BodyCoordRecord); others are refused with
 * zERROR_PARAMETER. With `editable` 0 the engine keeps its own and answers 1. */
ZYK_API int ZykGlobalParams_OutputTransMode(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetOutputTransMode(ZykGlobalParams* gp, int mode, int editable);
ZYK_API int ZykGlobalParams_OutputTransModeEditable(ZykGlobalParams* gp);

/* The sensor count with the largest count the caller offers: `maxCount` above the engine's maximum, or
 * `count` outside 0 .. `maxCount`, is refused with zERROR_RANGE. With `editable` 0 the engine keeps its
 * count and answers 1. */
ZYK_API zStatus ZykGlobalParams_SetSensorCountEdit(ZykGlobalParams* gp, int count, int maxCount, int editable);
ZYK_API int ZykGlobalParams_SensorCountEditable(ZykGlobalParams* gp);

ZYK_END

#endif
