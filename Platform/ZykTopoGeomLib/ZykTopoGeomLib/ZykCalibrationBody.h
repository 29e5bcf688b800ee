/* Calibration bodies: the values the engine keeps besides the body slots and codes of ZykGlobalParams.h,
 * the records that callers read and write in place, and the calls that build a body from them.
 *
 * Records are the engine's memory: a block getter answers the address of the element's record, valid
 * while the element lives (null for a null handle). Fields named `reserved` belong to the engine; the
 * callers leave them as they are. The `...Used` flags and the side mask tell callers which parts of a
 * body the element offers. */
#ifndef ZYK_TOPO_GEOM_CALIBRATION_BODY_H
#define ZYK_TOPO_GEOM_CALIBRATION_BODY_H

#include <stddef.h>
#include <ZykTopoGeomLib/ZykTypes.h>

#ifdef __cplusplus
#define ZYK_LAYOUT(cond, what) static_assert(cond, what)
#else
#define ZYK_LAYOUT(cond, what) _Static_assert(cond, what)
#endif

ZYK_BEGIN

ZYK_LAYOUT(sizeof(BodyCoordRecord) == 56 && offsetof(BodyCoordRecord, A) == 24 &&
               offsetof(BodyCoordRecord, mode) == 48 && offsetof(BodyCoordRecord, padding) == 52,
           "BodyCoordRecord layout");

/* Double pyramid on a plate. */
typedef struct ZykCuboidGaugePlate {
  double reserved[7];
  double plateWidth, plateLength, plateHeight;
  double topWidth, bottomWidth, topLength, bottomLength;
  double height;
} ZykCuboidGaugePlate;

ZYK_LAYOUT(offsetof(ZykCuboidGaugePlate, plateWidth) == 56 && offsetof(ZykCuboidGaugePlate, topWidth) == 80 &&
               offsetof(ZykCuboidGaugePlate, bottomLength) == 104 && offsetof(ZykCuboidGaugePlate, height) == 112 &&
               sizeof(ZykCuboidGaugePlate) == 120,
           "ZykCuboidGaugePlate layout");

/* Wedge with a pyramid; the angle in degrees. */
typedef struct ZykWedgePyramid {
  double wedgeWidth, wedgeLength;
  double reserved;
  double wedgeHeight, wedgeAngle;
  double pyramidTopWidth, pyramidBottomWidth, pyramidHeight;
  double pyramidCenterX, pyramidCenterY;
} ZykWedgePyramid;

ZYK_LAYOUT(offsetof(ZykWedgePyramid, wedgeLength) == 8 && offsetof(ZykWedgePyramid, wedgeHeight) == 24 &&
               offsetof(ZykWedgePyramid, pyramidTopWidth) == 40 && offsetof(ZykWedgePyramid, pyramidCenterY) == 72 &&
               sizeof(ZykWedgePyramid) == 80,
           "ZykWedgePyramid layout");

/* Side modes of the grid bodies: 0 none, 1 grid, 2 rectangle, 3 ellipse. The six modes are kept in the
 * order +X, +Y, -X, -Y, +Z, -Z; the side mask numbers the sides +X, +Y, +Z, -X, -Y, -Z (bits 0 to 5). */
#define ZYK_SIDE_POSITIVE_X 0
#define ZYK_SIDE_POSITIVE_Y 1
#define ZYK_SIDE_NEGATIVE_X 2
#define ZYK_SIDE_NEGATIVE_Y 3
#define ZYK_SIDE_POSITIVE_Z 4
#define ZYK_SIDE_NEGATIVE_Z 5

/* Grid of pyramids on the sides of a plate. */
typedef struct ZykSidePyramid {
  double plateWidth, plateLength, plateHeight;
  double topWidth, bottomWidth, height;
  double xDistance, yDistance, zDistance;
  int32_t xCount, yCount, zCount;
  int32_t reserved0[4];
  int32_t sideMask;
  BodyCoordRecord coord;
  int32_t coordUsed;
  int32_t reserved1[2];
  int32_t sideModes[6];
} ZykSidePyramid;

ZYK_LAYOUT(offsetof(ZykSidePyramid, zDistance) == 64 && offsetof(ZykSidePyramid, xCount) == 72 &&
               offsetof(ZykSidePyramid, zCount) == 80 && offsetof(ZykSidePyramid, sideMask) == 100 &&
               offsetof(ZykSidePyramid, coord) == 104 && offsetof(ZykSidePyramid, coordUsed) == 160 &&
               offsetof(ZykSidePyramid, sideModes) == 172 && sizeof(ZykSidePyramid) >= 196,
           "ZykSidePyramid layout");

/* Plate with an array of spheres on base pyramids. */
typedef struct ZykSphereArrayPlate {
  double plateWidth, plateLength, plateHeight;
  double baseTopSizeX, baseTopSizeY, baseTopHeight;
  double radius;
  double reserved0;
  double centerHeight, xDistance, yDistance, zDistance;
  int32_t xCount, yCount, zCount;
  int32_t reserved1[4];
  int32_t sidesUsed;
  BodyCoordRecord coord;
  int32_t coordUsed;
  int32_t reserved2[2];
  int32_t sideModes[6];
} ZykSphereArrayPlate;

ZYK_LAYOUT(offsetof(ZykSphereArrayPlate, radius) == 48 && offsetof(ZykSphereArrayPlate, centerHeight) == 64 &&
               offsetof(ZykSphereArrayPlate, zDistance) == 88 && offsetof(ZykSphereArrayPlate, xCount) == 96 &&
               offsetof(ZykSphereArrayPlate, zCount) == 104 && offsetof(ZykSphereArrayPlate, sidesUsed) == 124 &&
               offsetof(ZykSphereArrayPlate, coord) == 128 && offsetof(ZykSphereArrayPlate, coordUsed) == 184 &&
               offsetof(ZykSphereArrayPlate, sideModes) == 196 && sizeof(ZykSphereArrayPlate) >= 220,
           "ZykSphereArrayPlate layout");

/* Array of inclined pyramids on base pyramids. */
typedef struct ZykInclinedPyramidArray {
  double plateWidth, plateLength, plateHeight;
  double baseTopSizeX, baseTopSizeY, baseTopHeight;
  double pyramidTopWidth, pyramidBottomWidth, pyramidHeight;
  double xDistance, yDistance;
  int32_t xCount, yCount;
  int32_t reserved[4];
  BodyCoordRecord coord;
  int32_t coordUsed;
} ZykInclinedPyramidArray;

ZYK_LAYOUT(offsetof(ZykInclinedPyramidArray, yDistance) == 80 && offsetof(ZykInclinedPyramidArray, xCount) == 88 &&
               offsetof(ZykInclinedPyramidArray, yCount) == 92 && offsetof(ZykInclinedPyramidArray, coord) == 112 &&
               offsetof(ZykInclinedPyramidArray, coordUsed) == 168 && sizeof(ZykInclinedPyramidArray) >= 172,
           "ZykInclinedPyramidArray layout");

/* Grid of pyramids carrying balls; the balls sit on the pyramids' flanks when `onFlankSides` is set. */
typedef struct ZykPyramidGridBall {
  double topWidth, bottomWidth, topLength, bottomLength, pyramidHeight;
  double xDistance, yDistance;
  double radius, centerHeight;
  double baseHeight;
  int32_t xCount, yCount;
  int32_t reserved0[2];
  int32_t onFlankSides;
  int32_t reserved1[3];
  BodyCoordRecord coord;
  int32_t coordUsed;
} ZykPyramidGridBall;

ZYK_LAYOUT(offsetof(ZykPyramidGridBall, pyramidHeight) == 32 && offsetof(ZykPyramidGridBall, radius) == 56 &&
               offsetof(ZykPyramidGridBall, baseHeight) == 72 && offsetof(ZykPyramidGridBall, xCount) == 80 &&
               offsetof(ZykPyramidGridBall, onFlankSides) == 96 && offsetof(ZykPyramidGridBall, coord) == 112 &&
               offsetof(ZykPyramidGridBall, coordUsed) == 168 && sizeof(ZykPyramidGridBall) >= 172,
           "ZykPyramidGridBall layout");

/* Markers of the square bar: the kind (0 none, 2..9) and how many (0..5); editable when the element lets
 * the user place markers. */
ZYK_API int ZykGlobalParams_MarkType(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetMarkType(ZykGlobalParams* gp, int type);
ZYK_API int ZykGlobalParams_MarkCount(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetMarkCount(ZykGlobalParams* gp, int count);
ZYK_API int ZykGlobalParams_EditUseMarker(ZykGlobalParams* gp);

/* The two cone bodies: five values each (cone radii 1 and 2, body radius, cone height, body height), index
 * 0..4; another index reads 0 and is refused with zERROR_RANGE. */
ZYK_API double ZykGlobalParams_ConvexConeParam(ZykGlobalParams* gp, int index);
ZYK_API zStatus ZykGlobalParams_SetConvexConeParam(ZykGlobalParams* gp, double value, int index);
ZYK_API double ZykGlobalParams_ConcaveConeParam(ZykGlobalParams* gp, int index);
ZYK_API zStatus ZykGlobalParams_SetConcaveConeParam(ZykGlobalParams* gp, double value, int index);

/* Checkerboard markers (0 none, 1..8). */
ZYK_API int ZykGlobalParams_CheckerBoardMarkerType(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetCheckerBoardMarkerType(ZykGlobalParams* gp, int type);

/* Dots plane: dots along X and Y and the total, three independent values. */
ZYK_API int ZykGlobalParams_DotsPlaneCountX(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetDotsPlaneCountX(ZykGlobalParams* gp, int count);
ZYK_API int ZykGlobalParams_DotsPlaneCountY(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetDotsPlaneCountY(ZykGlobalParams* gp, int count);
ZYK_API int ZykGlobalParams_DotsPlaneCount(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetDotsPlaneCount(ZykGlobalParams* gp, int count);

/* Drawing plane: shape 0 rectangle, 1 straight line, 2 circle, 3 ellipse; contour detection 1 height map,
 * 2 texture, 3 both. Other codes are refused with zERROR_PARAMETER. */
ZYK_API int ZykGlobalParams_DrawingPlaneShape(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetDrawingPlaneShape(ZykGlobalParams* gp, int shape);
ZYK_API int ZykGlobalParams_DrawingPlaneContourMode(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetDrawingPlaneContourMode(ZykGlobalParams* gp, int mode);

/* Random stick markers. The element keeps one marker set: `set` must be 0 (else zERROR_RANGE). */
ZYK_API double ZykGlobalParams_StickMarkerRadius(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetStickMarkerRadius(ZykGlobalParams* gp, double radius, int set);
ZYK_API double ZykGlobalParams_StickMarkerThick(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetStickMarkerThick(ZykGlobalParams* gp, double thick, int set);
ZYK_API int ZykGlobalParams_StickMarkerCount(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetStickMarkerCount(ZykGlobalParams* gp, int count);

/* The records, read and written in place. */
ZYK_API ZykCuboidGaugePlate* ZykGlobalParams_CuboidGaugePlate(ZykGlobalParams* gp);
ZYK_API ZykWedgePyramid* ZykGlobalParams_WedgePyramidParams(ZykGlobalParams* gp);
ZYK_API ZykSidePyramid* ZykGlobalParams_SidePyramidParams(ZykGlobalParams* gp);
ZYK_API ZykSphereArrayPlate* ZykGlobalParams_SphereArrayPlate(ZykGlobalParams* gp);
ZYK_API ZykInclinedPyramidArray* ZykGlobalParams_InclinedPyramidArray(ZykGlobalParams* gp);
ZYK_API ZykPyramidGridBall* ZykGlobalParams_PyramidGridBallParams(ZykGlobalParams* gp);

/* Builds a body from its record. A count below 0 or above ZYK_BODY_MAX_COUNT, or a size that is not a
 * finite number, is refused with zERROR_PARAMETER and an error message; `mode` must be 0. */
#define ZYK_BODY_MAX_COUNT 1000
ZYK_API zStatus ZykElement_CreateCuboidPlate(ZykElement* element);
ZYK_API zStatus ZykElement_UpdateSidePyramid(ZykElement* element, int mode);
ZYK_API zStatus ZykElement_CreateSphereArrayPlate(ZykElement* element);
ZYK_API zStatus ZykElement_CreateInclinedPyramid(ZykElement* element);
ZYK_API zStatus ZykElement_UpdatePyramidBallGrid(ZykElement* element, int mode);

/* Makes the element's model of the calibration body (the used object) current: it is rebuilt when
 * `recreate` is non-zero or when the body's type or values changed since it was last built. `body` is -1
 * for the current body type (a type id 0..29 names another); others are refused with zERROR_PARAMETER. */
ZYK_API zStatus ZykElement_CheckUsedObject(ZykElement* element, int recreate, int body);

ZYK_END

#endif
