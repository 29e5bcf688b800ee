// Rows of the calibration-body values kept by name and of the records' fields. The C entry points
// (CalibrationBody.cpp), the configuration file (ConfigFields.cpp) and the rebuild checks are all made
// from these rows. A record row's check is Size (a finite number), Count (0 to ZYK_BODY_MAX_COUNT when a
// body is built) or Any.
#pragma once
#include <cmath>
#include <ZykTopoGeomLib/ZykCalibrationBody.h>

// Values with a getter (gp) and a setter (gp, value): C name, type, BodyData member, file key, check.
#define ZYK_BODY_SCALAR_FIELDS(ROW)                                                                     \
  ROW(MarkType, int, markType, "body.markType", Any)                                                   \
  ROW(MarkCount, int, markCount, "body.markCount", Any)                                                \
  ROW(CheckerBoardMarkerType, int, checkerBoardMarkerType, "body.checkerBoard.markerType", Any)        \
  ROW(DotsPlaneCountX, int, dotsPlaneCountX, "body.dotsPlane.countX", Any)                             \
  ROW(DotsPlaneCountY, int, dotsPlaneCountY, "body.dotsPlane.countY", Any)                             \
  ROW(DotsPlaneCount, int, dotsPlaneCount, "body.dotsPlane.count", Any)                                \
  ROW(DrawingPlaneShape, int, drawingPlaneShape, "body.drawingPlane.shape", DrawingShape)              \
  ROW(DrawingPlaneContourMode, int, drawingPlaneContourMode, "body.drawingPlane.contourMode", ContourMode) \
  ROW(StickMarkerCount, int, stickMarkerCount, "body.stickMarker.count", Any)

// Values whose setter takes a marker set as third argument (gp, value, set).
#define ZYK_BODY_MARKER_FIELDS(ROW)                                                                     \
  ROW(StickMarkerRadius, double, stickMarkerRadius, "body.stickMarker.radius", Any)                    \
  ROW(StickMarkerThick, double, stickMarkerThick, "body.stickMarker.thick", Any)

// Indexed values, getter (gp, index) and setter (gp, value, index): C name, BodyData array, file key.
#define ZYK_BODY_INDEXED_FIELDS(ROW)                                                                    \
  ROW(ConvexConeParam, convexCone, "body.convexCone")                                                  \
  ROW(ConcaveConeParam, concaveCone, "body.concaveCone")

// Records: C getter, record type, BodyData member, file key, the macro of its fields.
#define ZYK_BODY_RECORDS(ROW)                                                                           \
  ROW(CuboidGaugePlate, ZykCuboidGaugePlate, cuboidGaugePlate, "body.cuboidGaugePlate", ZYK_CUBOID_GAUGE_PLATE_FIELDS) \
  ROW(WedgePyramidParams, ZykWedgePyramid, wedgePyramid, "body.wedgePyramid", ZYK_WEDGE_PYRAMID_FIELDS) \
  ROW(SidePyramidParams, ZykSidePyramid, sidePyramid, "body.sidePyramid", ZYK_SIDE_PYRAMID_FIELDS)     \
  ROW(SphereArrayPlate, ZykSphereArrayPlate, sphereArrayPlate, "body.sphereArrayPlate", ZYK_SPHERE_ARRAY_PLATE_FIELDS) \
  ROW(InclinedPyramidArray, ZykInclinedPyramidArray, inclinedPyramidArray, "body.inclinedPyramidArray", ZYK_INCLINED_PYRAMID_ARRAY_FIELDS) \
  ROW(PyramidGridBallParams, ZykPyramidGridBall, pyramidGridBall, "body.pyramidGridBall", ZYK_PYRAMID_GRID_BALL_FIELDS)

// Fields of each record: type, field, file key, check. The `reserved` fields are the engine's working
// values and are not stored.
#define ZYK_BODY_COORD_FIELDS(F)                                                                        \
  F(double, coord.X, "coord.x", Any) F(double, coord.Y, "coord.y", Any) F(double, coord.Z, "coord.z", Any) \
  F(double, coord.A, "coord.a", Any) F(double, coord.B, "coord.b", Any) F(double, coord.C, "coord.c", Any) \
  F(int32_t, coord.mode, "coord.mode", Any) F(int32_t, coordUsed, "coordUsed", Any)

// The six side modes are one int32_t each under the keys "sideMode.0" to "sideMode.5", all
// unchecked. Like the coordinate rows, the field is a member path (an array element here), so
// whatever expands a row must put it after an access to the record, not treat it as a plain member
// name. Only the side pyramid and the sphere array plate include these rows.
#define ZYK_SIDE_MODE_FIELDS(F)                                                                         \
  F(int32_t, sideModes[0], "sideMode.0", Any) F(int32_t, sideModes[1], "sideMode.1", Any)               \
  F(int32_t, sideModes[2], "sideMode.2", Any) F(int32_t, sideModes[3], "sideMode.3", Any)               \
  F(int32_t, sideModes[4], "sideMode.4", Any) F(int32_t, sideModes[5], "sideMode.5", Any)

// Eight doubles, all checked with Size. That check only needs a finite number, so a zero or
// negative size passes it. This record carries no coordinate and no side modes, so nothing of its
// placement is written under its key.
#define ZYK_CUBOID_GAUGE_PLATE_FIELDS(F)                                                                \
  F(double, plateWidth, "plateWidth", Size) F(double, plateLength, "plateLength", Size)                 \
  F(double, plateHeight, "plateHeight", Size) F(double, topWidth, "topWidth", Size)                     \
  F(double, bottomWidth, "bottomWidth", Size) F(double, topLength, "topLength", Size)                   \
  F(double, bottomLength, "bottomLength", Size) F(double, height, "height", Size)

// The angle and the pyramid centre are checked with Size as well: any finite value is taken,
// whether or not it is a size. The order of the F calls is the order in which every consumer built
// from these rows meets the fields, so reordering rows changes that order everywhere at once.
#define ZYK_WEDGE_PYRAMID_FIELDS(F)                                                                     \
  F(double, wedgeWidth, "wedgeWidth", Size) F(double, wedgeLength, "wedgeLength", Size)                 \
  F(double, wedgeHeight, "wedgeHeight", Size) F(double, wedgeAngle, "wedgeAngle", Size)                 \
  F(double, pyramidTopWidth, "pyramidTopWidth", Size) F(double, pyramidBottomWidth, "pyramidBottomWidth", Size) \
  F(double, pyramidHeight, "pyramidHeight", Size) F(double, pyramidCenterX, "pyramidCenterX", Size)     \
  F(double, pyramidCenterY, "pyramidCenterY", Size)

// The three counts use Count, so a body is built only with 0 to ZYK_BODY_MAX_COUNT per axis. The
// mask takes any value. The coordinate (eight rows) and the six side modes follow, so this record
// expands to twenty-six fields.
#define ZYK_SIDE_PYRAMID_FIELDS(F)                                                                      \
  F(double, plateWidth, "plateWidth", Size) F(double, plateLength, "plateLength", Size)                 \
  F(double, plateHeight, "plateHeight", Size) F(double, topWidth, "topWidth", Size)                     \
  F(double, bottomWidth, "bottomWidth", Size) F(double, height, "height", Size)                         \
  F(double, xDistance, "xDistance", Size) F(double, yDistance, "yDistance", Size)                       \
  F(double, zDistance, "zDistance", Size) F(int32_t, xCount, "xCount", Count)                           \
  F(int32_t, yCount, "yCount", Count) F(int32_t, zCount, "zCount", Count)                               \
  F(int32_t, sideMask, "sideMask", Any) ZYK_BODY_COORD_FIELDS(F) ZYK_SIDE_MODE_FIELDS(F)

// Follows the same layout as the side pyramid: sizes, three distances, three Count-checked counts,
// one unchecked int, the coordinate and the side modes. Here the unchecked int is sidesUsed, and
// the sphere's radius and centre height stand where the pyramid sizes were.
#define ZYK_SPHERE_ARRAY_PLATE_FIELDS(F)                                                                \
  F(double, plateWidth, "plateWidth", Size) F(double, plateLength, "plateLength", Size)                 \
  F(double, plateHeight, "plateHeight", Size) F(double, baseTopSizeX, "baseTopSizeX", Size)             \
  F(double, baseTopSizeY, "baseTopSizeY", Size) F(double, baseTopHeight, "baseTopHeight", Size)         \
  F(double, radius, "radius", Size) F(double, centerHeight, "centerHeight", Size)                       \
  F(double, xDistance, "xDistance", Size) F(double, yDistance, "yDistance", Size)                       \
  F(double, zDistance, "zDistance", Size) F(int32_t, xCount, "xCount", Count)                           \
  F(int32_t, yCount, "yCount", Count) F(int32_t, zCount, "zCount", Count)                               \
  F(int32_t, sidesUsed, "sidesUsed", Any) ZYK_BODY_COORD_FIELDS(F) ZYK_SIDE_MODE_FIELDS(F)

// Has two counts only (X and Y, no zCount) and a coordinate but no side modes. A consumer cannot
// assume every record with counts has three of them or has sideModes.
#define ZYK_INCLINED_PYRAMID_ARRAY_FIELDS(F)                                                            \
  F(double, plateWidth, "plateWidth", Size) F(double, plateLength, "plateLength", Size)                 \
  F(double, plateHeight, "plateHeight", Size) F(double, baseTopSizeX, "baseTopSizeX", Size)             \
  F(double, baseTopSizeY, "baseTopSizeY", Size) F(double, baseTopHeight, "baseTopHeight", Size)         \
  F(double, pyramidTopWidth, "pyramidTopWidth", Size) F(double, pyramidBottomWidth, "pyramidBottomWidth", Size) \
  F(double, pyramidHeight, "pyramidHeight", Size) F(double, xDistance, "xDistance", Size)               \
  F(double, yDistance, "yDistance", Size) F(int32_t, xCount, "xCount", Count)                           \
  F(int32_t, yCount, "yCount", Count) ZYK_BODY_COORD_FIELDS(F)

// The flank setting is unchecked. Like the inclined pyramid array, this record ends with the
// coordinate and has no side modes.
#define ZYK_PYRAMID_GRID_BALL_FIELDS(F)                                                                 \
  F(double, topWidth, "topWidth", Size) F(double, bottomWidth, "bottomWidth", Size)                     \
  F(double, topLength, "topLength", Size) F(double, bottomLength, "bottomLength", Size)                 \
  F(double, pyramidHeight, "pyramidHeight", Size) F(double, xDistance, "xDistance", Size)               \
  F(double, yDistance, "yDistance", Size) F(double, radius, "radius", Size)                             \
  F(double, centerHeight, "centerHeight", Size) F(double, baseHeight, "baseHeight", Size)               \
  F(int32_t, xCount, "xCount", Count) F(int32_t, yCount, "yCount", Count)                               \
  F(int32_t, onFlankSides, "onFlankSides", Any) ZYK_BODY_COORD_FIELDS(F)

namespace ZykTopo::BodyCheck {

// Accepts a value of any type through a const reference and always answers true. The coordinate's
// mode and coordUsed use it, so a stored mode outside the placement modes is not refused by these
// checks.
template <class T> bool Any(const T&) { return true; }
// Takes a non-const int reference, unlike Any, Size and Count, yet only reads it. The range is
// inclusive: 0 to 3 pass, and 4 or -1 are refused.
inline bool DrawingShape(int& v) { return v >= 0 && v <= 3; }
// Same form as DrawingShape with an inclusive range of 1 to 3: 0 is refused here although it
// passes the drawing shape check.
inline bool ContourMode(int& v) { return v >= 1 && v <= 3; }
// Checks of a body that is being built (not of a stored value: a file keeps what the record held).
inline bool Size(const double& v) { return std::isfinite(v); }
// Inclusive on both ends: 0 and ZYK_BODY_MAX_COUNT pass, and -1 or ZYK_BODY_MAX_COUNT + 1 are
// refused. Like Size, it applies only while a body is built, so a count loaded from a file outside
// this range is kept as it was.
inline bool Count(const int32_t& v) { return v >= 0 && v <= ZYK_BODY_MAX_COUNT; }

} // namespace ZykTopo::BodyCheck
