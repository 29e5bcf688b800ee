// The members of every calibration-body structure, one list per structure in display order. Each row
// is M(kind, name, label, engine value, ...); the structure's members (CalibrationBodies.h) and its
// table of engine values (CalibrationBodiesBinding.h) are both made from the list.
//
// Kinds: Mm and Deg (a double with the units "mm" or "deg"), Int (a 32-bit integer), Flag (a bool),
// Choice (an enumeration of int, then its initial value and its options), Side (a side mode of the grid
// bodies), Sub (a member structure, then its type; its owner moves it).
//
// Engine values: Slot(n, axis[, conversion]) a component of body slot n; IntCode and BoolCode a value
// kept by code; IntCall, DoubleCall and Indexed a value with calls of its own; TGIO_FIELD(record type,
// field[, conversion]) a field of the body's record, named as the engine's header names it, so that the
// layout is declared there alone. ReadOnly: set writes nothing for the member; WrittenByBody: the body's
// own code writes it. Conversions: see Binding::Conv.
#pragma once

// Every row addresses a field of BodyCoordRecord, the record that Coordinate::GetParamAttrs and
// SetParamAttrs receive, so these members come from that record and not from body slots. The A, B
// and C titles here are the ones UpdateParamAttrs gives for modes 0 and 14, while modes 1 and 2
// change them to X, Y and Z Angle. The mode row starts at 0 and takes its options from
// kTransformModes, which Coordinate.cpp declares ahead of its TGIO_BODY_TABLE.
#define TGIO_COORDINATE_ROWS(M)                                                                         \
  M(Choice, cmmMode, "Transform Mode", TGIO_FIELD(BodyCoordRecord, mode), 0, kTransformModes)          \
  M(Mm, cmmX, "Center X", TGIO_FIELD(BodyCoordRecord, X))                                              \
  M(Mm, cmmY, "Center Y", TGIO_FIELD(BodyCoordRecord, Y))                                              \
  M(Mm, cmmZ, "Center Z", TGIO_FIELD(BodyCoordRecord, Z))                                              \
  M(Deg, cmmA, "Tilt Angle", TGIO_FIELD(BodyCoordRecord, A))                                           \
  M(Deg, cmmB, "Direction Angle", TGIO_FIELD(BodyCoordRecord, B))                                      \
  M(Deg, cmmC, "Rotation Angle", TGIO_FIELD(BodyCoordRecord, C))

// Radius bodies: the engine keeps diameters where these show radii.
#define TGIO_CYLINDER_ROWS(M)                                                                           \
  M(Mm, radius, "Radius", Slot(2, X, Diameter))                                                        \
  M(Mm, height, "Height", Slot(2, Z))

// All four members share slot 3, but unlike the cylinder the radius lives in Z. With Diameter, a
// shown radius of 12.5 mm is written to Z as 25, and a stored 25 reads back as 12.5. Width and
// length sit in X and Y with no conversion. usePlane comes from code 78 and not from a slot, and
// SphereParams::UpdateParamAttrs ties the showing of width and length to it.
#define TGIO_SPHERE_ROWS(M)                                                                             \
  M(Mm, radius, "Radius", Slot(3, Z, Diameter))                                                        \
  M(Flag, usePlane, "Use Plane", BoolCode(78, Positive))                                               \
  M(Mm, width, "Width", Slot(3, X))                                                                    \
  M(Mm, length, "Length", Slot(3, Y))

// Slot 4 holds the whole cone: X and Y carry the bottom and top diameters, and Z carries the
// height as stored. A bottom radius of 3 mm and a top radius of 1 mm therefore become X = 6 and Y
// = 2. The cube's Sub member is of type ConeParams, so these three rows are also the cone part of
// the square bar.
#define TGIO_CONE_ROWS(M)                                                                               \
  M(Mm, radius1, "Bottom Radius", Slot(4, X, Diameter))                                                \
  M(Mm, radius2, "Top Radius", Slot(4, Y, Diameter))                                                   \
  M(Mm, height, "Height", Slot(4, Z))

// Slot 6 keeps the ball and bar diameters in X and Y and the ball distance in Z, so a ball radius
// of 10 mm is stored as 20. The plane rows reach outside slot 6: usePlane is code 10 read with
// NonZero, and the plane distance and thickness are single components of slots 36 and 34. Slot 36
// also appears in the folding checkerboard rows, where its Y and Z are used instead of X.
#define TGIO_BALL_BAR_ROWS(M)                                                                           \
  M(Mm, radius1, "Ball Radius", Slot(6, X, Diameter))                                                  \
  M(Mm, radius2, "Bar Radius", Slot(6, Y, Diameter))                                                   \
  M(Mm, distance, "Balls Distance", Slot(6, Z))                                                        \
  M(Flag, usePlane, "Use Plane", BoolCode(10, NonZero))                                                \
  M(Mm, planePosZ, "Plane Distance", Slot(36, X))                                                      \
  M(Mm, planeThick, "Plane Thick", Slot(34, Z))

// The bar's three sizes are slot 1's X, Y and Z as stored, with no Diameter conversion. The two
// marker choices go through their own getter and setter pairs and both start at 0. The cone member
// is a ConeParams, whose own table addresses slot 4. The last two rows each read a single
// component, of slot 39 and of slot 40.
#define TGIO_CUBE_ROWS(M)                                                                               \
  M(Mm, width, "Width", Slot(1, X))                                                                    \
  M(Mm, length, "Length", Slot(1, Y))                                                                  \
  M(Mm, height, "Height", Slot(1, Z))                                                                  \
  M(Choice, markerType, "Marker Type", IntCall(ZykGlobalParams_MarkType, ZykGlobalParams_SetMarkType), 0, kMarkerTypes) \
  M(Choice, markerCount, "Marker Count", IntCall(ZykGlobalParams_MarkCount, ZykGlobalParams_SetMarkCount), 0, kMarkerCounts) \
  M(Sub, cone, "Cone", ConeParams)                                                                     \
  M(Mm, radius, "Radius", Slot(39, Y))                                                                 \
  M(Mm, distance, "Adjacent Distance", Slot(40, Z))

// Pyramids: the engine keeps twice the widths.
#define TGIO_PYRAMID_ROWS(M)                                                                            \
  M(Mm, bottomWidth, "Bottom Width", Slot(5, X, Diameter))                                             \
  M(Mm, topWidth, "Top Width", Slot(5, Y, Diameter))                                                   \
  M(Mm, height, "Height", Slot(5, Z))

// These are the same three rows as TGIO_PYRAMID_ROWS, moved from slot 5 to slot 7. Both widths go
// through Diameter, so a shown bottom width of 20 mm is written to X as 40 and a stored 40 reads
// back as 20. The height in Z passes unchanged.
#define TGIO_SIX_SIDE_PYRAMID_ROWS(M)                                                                   \
  M(Mm, bottomWidth, "Bottom Width", Slot(7, X, Diameter))                                             \
  M(Mm, topWidth, "Top Width", Slot(7, Y, Diameter))                                                   \
  M(Mm, height, "Height", Slot(7, Z))

// The convex and concave cone bodies share these rows and differ only in the getter and setter
// passed as Get and Set. Each member is one index of that pair: 0 and 1 are the cone radii, 2 the
// body radius, 3 the cone height and 4 the body height. Each row names its own index, so
// reordering rows changes only the display order. No Diameter conversion is named, unlike the cone
// of slot 4.
#define TGIO_CONE_BODY_ROWS(M, Get, Set)                                                                \
  M(Mm, radius1, "Cone Radius 1", Indexed(Get, Set, 0))                                                \
  M(Mm, radius2, "Cone Radius 2", Indexed(Get, Set, 1))                                                \
  M(Mm, radius, "Body Radius", Indexed(Get, Set, 2))                                                   \
  M(Mm, height1, "Cone Height", Indexed(Get, Set, 3))                                                  \
  M(Mm, height, "Body Height", Indexed(Get, Set, 4))
// Binds the five shared rows to the convex pair, so index 2, for example, is read through
// ZykGlobalParams_ConvexConeParam and written through ZykGlobalParams_SetConvexConeParam.
#define TGIO_CONVEX_CONE_ROWS(M) TGIO_CONE_BODY_ROWS(M, ZykGlobalParams_ConvexConeParam, ZykGlobalParams_SetConvexConeParam)
// Binds the same five rows to the concave pair, so these members never go through the convex
// calls.
#define TGIO_CONCAVE_CONE_ROWS(M) TGIO_CONE_BODY_ROWS(M, ZykGlobalParams_ConcaveConeParam, ZykGlobalParams_SetConcaveConeParam)

// Slot 31 is the cylinder: X its diameter, Y the number of pyramids, Z its height.
#define TGIO_CYLINDER_PYRAMID_ROWS(M)                                                                   \
  M(Mm, bottomWidth, "Bottom Width", Slot(8, X))                                                       \
  M(Mm, topWidth, "Top Width", Slot(8, Y))                                                             \
  M(Mm, pyramidHeight, "Height", Slot(8, Z))                                                           \
  M(Int, pyramidCount, "Pyramid Count", Slot(31, Y, Rounded))                                          \
  M(Mm, cylinderRadius, "Cylinder Radius", Slot(31, X, Diameter))                                      \
  M(Mm, cylinderHeight, "Cylinder Height", Slot(31, Z))

// Width, length and spacing are slot 14's X, Y and Z as stored. The marker type goes through its
// own call pair and starts at 0. Only the method row gives Unbound() where every other row names
// an engine value. It starts at 0, with the options of kCheckerMethods.
#define TGIO_CHECKER_BOARD_ROWS(M)                                                                      \
  M(Mm, width, "Width", Slot(14, X))                                                                   \
  M(Mm, length, "Length", Slot(14, Y))                                                                 \
  M(Mm, spacing, "Spacing", Slot(14, Z))                                                               \
  M(Choice, markerType, "Marker Type",                                                                 \
    IntCall(ZykGlobalParams_CheckerBoardMarkerType, ZykGlobalParams_SetCheckerBoardMarkerType), 0, kCheckerMarkers) \
  M(Choice, method, "Method", Unbound(), 0, kCheckerMethods)

// Width, length and spacing come from slot 22 as stored. The plane count is a coded value, code
// 36, and starts at 1. That code is a separate value from slot 36, whose Z and Y give the opening
// angle in degrees and the thickness. The ball radius is slot 19's Z with no conversion, so it
// stays a radius, unlike the Diameter rows of the radius bodies.
#define TGIO_FOLDING_CHECKER_ROWS(M)                                                                    \
  M(Mm, width, "Width", Slot(22, X))                                                                   \
  M(Mm, length, "Length", Slot(22, Y))                                                                 \
  M(Mm, spacing, "Spacing", Slot(22, Z))                                                               \
  M(Choice, planeCount, "Plane Count", IntCode(36), 1, kPlaneCounts)                                   \
  M(Deg, angle, "Maximum Opening Angle", Slot(36, Z))                                                  \
  M(Mm, thick, "Thick", Slot(36, Y))                                                                   \
  M(Mm, radius, "Ball Radius", Slot(19, Z))

// Slot 25 alone: X the pane, Y the ball radius (0: no ball), Z the spacing with the background in its sign.
#define TGIO_GRID_PLANE_ROWS(M)                                                                         \
  M(Mm, size, "Pane Size", Slot(25, X))                                                                \
  M(Mm, spacing, "Spacing", WrittenByBody(Slot(25, Z, Magnitude)))                                     \
  M(Flag, back, "Bright Background", ReadOnly(Slot(25, Z, Positive)))                                  \
  M(Flag, useBall, "Use a Ball", ReadOnly(Slot(25, Y, Positive)))                                      \
  M(Mm, ballRadius, "Ball Radius", Slot(25, Y))

// Slot 37 Z is the shape code: the shape, negated for random patterns.
#define TGIO_DOTS_PLANE_ROWS(M)                                                                         \
  M(Mm, width, "Width", Slot(27, X))                                                                   \
  M(Mm, length, "Length", Slot(27, Y))                                                                 \
  M(Mm, radius, "Radius", Slot(27, Z))                                                                 \
  M(Flag, useRand, "Using Random Patterns", ReadOnly(Slot(37, Z, NegativeCode)))                       \
  M(Choice, shape, "Shape", WrittenByBody(Slot(37, Z, ShapeCode)), 1, kDotShapes)                      \
  M(Int, countX, "X Count", IntCall(ZykGlobalParams_DotsPlaneCountX, ZykGlobalParams_SetDotsPlaneCountX)) \
  M(Int, countY, "Y Count", IntCall(ZykGlobalParams_DotsPlaneCountY, ZykGlobalParams_SetDotsPlaneCountY)) \
  M(Int, count, "Total Count", IntCall(ZykGlobalParams_DotsPlaneCount, ZykGlobalParams_SetDotsPlaneCount)) \
  M(Mm, distX, "X Distance", Slot(37, X))                                                              \
  M(Mm, distY, "Y Distance", Slot(37, Y))

// The plate is slot 28 as stored, with X the width, Y the length and Z the thickness, and the last
// two rows take X and Y of slot 38. Contour detection and shape each go through their own call
// pair. Contour detection starts at 2 and shape starts at 0.
#define TGIO_DRAWING_PLANE_ROWS(M)                                                                      \
  M(Mm, width, "Plate Width ", Slot(28, X))                                                            \
  M(Mm, length, "Plate Length ", Slot(28, Y))                                                          \
  M(Mm, thick, "Thick", Slot(28, Z))                                                                   \
  M(Choice, contourMode, "Contour Detection",                                                          \
    IntCall(ZykGlobalParams_DrawingPlaneContourMode, ZykGlobalParams_SetDrawingPlaneContourMode), 2, kContourModes) \
  M(Choice, shape, "Shape", IntCall(ZykGlobalParams_DrawingPlaneShape, ZykGlobalParams_SetDrawingPlaneShape), 0, kDrawingShapes) \
  M(Mm, dX, "Width", Slot(38, X))                                                                      \
  M(Mm, dY, "Length", Slot(38, Y))

// Ball bodies keep ball radii as radii.
#define TGIO_POLYGON_SPHERE_ROWS(M)                                                                     \
  M(Choice, sideCount, "Polygon Side Count", ClampedIntCode(56, 4, 6), 6, kPolygonSides)               \
  M(Mm, ballRadius, "Ball Radius", Slot(20, X))                                                        \
  M(Mm, polygonRadius, "Circumcircle Radius", Slot(20, Y))                                             \
  M(Mm, polygonHeight, "Polygon Height", Slot(20, Z))                                                  \
  M(Mm, centerX, "Ball Center X", Slot(35, X))                                                         \
  M(Mm, centerY, "Ball Center Y", Slot(35, Y))                                                         \
  M(Mm, centerZ, "Ball Center Z", Slot(35, Z))

// Slot 21 holds the width in X, the ball distance in Y and the ball radius in Z, all as stored.
// The rows follow display order, so the radius is shown second even though it is the Z component.
// The normal variant below maps the same three components in X, Y, Z order.
#define TGIO_CUBE_SPHERE_ROWS(M)                                                                        \
  M(Mm, width, "Width", Slot(21, X))                                                                   \
  M(Mm, radius, "Ball Radius", Slot(21, Z))                                                            \
  M(Mm, distance, "Balls Distance", Slot(21, Y))

// The same values as the square bar with balls, in slot 21, shown in another order.
#define TGIO_CUBE_SPHERE_NORMAL_ROWS(M)                                                                 \
  M(Mm, width, "Width", Slot(21, X))                                                                   \
  M(Mm, distance, "Balls Distance", Slot(21, Y))                                                       \
  M(Mm, radius, "Ball Radius", Slot(21, Z))

// Width and length are slot 26's X and Y as stored. Only the radius in Z goes through a
// conversion, Magnitude, and none of the three goes through Diameter.
#define TGIO_TRIPLE_BALLS_ROWS(M)                                                                       \
  M(Mm, width, "Width", Slot(26, X))                                                                   \
  M(Mm, length, "Length", Slot(26, Y))                                                                 \
  M(Mm, radius, "Radius", Slot(26, Z, Magnitude))

// No slot or record field is used here. Radius and thickness are doubles read and written through
// their own DoubleCall pairs, and the count is an integer through an IntCall pair.
#define TGIO_RANDOM_MARKERS_ROWS(M)                                                                     \
  M(Mm, radius, "Radius", DoubleCall(ZykGlobalParams_StickMarkerRadius, ZykGlobalParams_SetStickMarkerRadius)) \
  M(Mm, thick, "Thick", DoubleCall(ZykGlobalParams_StickMarkerThick, ZykGlobalParams_SetStickMarkerThick)) \
  M(Int, count, "Count", IntCall(ZykGlobalParams_StickMarkerCount, ZykGlobalParams_SetStickMarkerCount))

// Block bodies: fields of the body's record.
#define TGIO_CUBID_GAUGE_ROWS(M)                                                                        \
  M(Mm, plateWidth, "Plate Width ", TGIO_FIELD(ZykCuboidGaugePlate, plateWidth))                       \
  M(Mm, plateLength, "Plate Length ", TGIO_FIELD(ZykCuboidGaugePlate, plateLength))                    \
  M(Mm, plateHeight, "Plate Height ", TGIO_FIELD(ZykCuboidGaugePlate, plateHeight))                    \
  M(Mm, topWidth, "Top Width ", TGIO_FIELD(ZykCuboidGaugePlate, topWidth))                             \
  M(Mm, bottomWidth, "Bottom Width ", TGIO_FIELD(ZykCuboidGaugePlate, bottomWidth))                    \
  M(Mm, topLength, "Top Length ", TGIO_FIELD(ZykCuboidGaugePlate, topLength))                          \
  M(Mm, bottomLength, "Bottom Length ", TGIO_FIELD(ZykCuboidGaugePlate, bottomLength))                 \
  M(Mm, height, "Height ", TGIO_FIELD(ZykCuboidGaugePlate, height))

// Every row is a field of ZykWedgePyramid, and several member names differ from the field they
// address: wedgeHeight2 is wedgeHeight, pyramidWith1 is pyramidTopWidth and pyramidWith2 is
// pyramidBottomWidth. Renaming a member therefore leaves the field it addresses as it is. The
// angle is in degrees. Unlike the grid bodies below, this list has no side modes and no coordinate
// member.
#define TGIO_WEDGE_PYRAMID_ROWS(M)                                                                      \
  M(Mm, wedgeWidth, "Plate Width ", TGIO_FIELD(ZykWedgePyramid, wedgeWidth))                           \
  M(Mm, wedgeLength, "Plate Length ", TGIO_FIELD(ZykWedgePyramid, wedgeLength))                        \
  M(Mm, wedgeHeight2, "Plate Height ", TGIO_FIELD(ZykWedgePyramid, wedgeHeight))                       \
  M(Deg, wedgeAngle, "Wedge Angle ", TGIO_FIELD(ZykWedgePyramid, wedgeAngle))                          \
  M(Mm, pyramidWith1, "Top Width ", TGIO_FIELD(ZykWedgePyramid, pyramidTopWidth))                      \
  M(Mm, pyramidWith2, "Bottom Width ", TGIO_FIELD(ZykWedgePyramid, pyramidBottomWidth))                \
  M(Mm, pyramidHeight, "Pyramid Height ", TGIO_FIELD(ZykWedgePyramid, pyramidHeight))                  \
  M(Mm, pyramidCenterX, "Pyramid Center X ", TGIO_FIELD(ZykWedgePyramid, pyramidCenterX))              \
  M(Mm, pyramidCenterY, "Pyramid Center Y ", TGIO_FIELD(ZykWedgePyramid, pyramidCenterY))

// The side modes of a grid body's record, kept in the engine's side order (ZYK_SIDE_...).
#define TGIO_SIDE_ROWS(M, Record)                                                                      \
  M(Side, positiveX, "Positive X Direction", TGIO_FIELD(Record, sideModes[ZYK_SIDE_POSITIVE_X]))       \
  M(Side, negativeX, "Negative X Direction", TGIO_FIELD(Record, sideModes[ZYK_SIDE_NEGATIVE_X]))       \
  M(Side, positiveY, "Positive Y Direction", TGIO_FIELD(Record, sideModes[ZYK_SIDE_POSITIVE_Y]))       \
  M(Side, negativeY, "Negative Y Direction", TGIO_FIELD(Record, sideModes[ZYK_SIDE_NEGATIVE_Y]))       \
  M(Side, positiveZ, "Positive Z Direction", TGIO_FIELD(Record, sideModes[ZYK_SIDE_POSITIVE_Z]))       \
  M(Side, negativeZ, "Negative Z Direction", TGIO_FIELD(Record, sideModes[ZYK_SIDE_NEGATIVE_Z]))

// All value rows are fields of ZykSidePyramid: three integer counts, the plate, the pyramid and
// the three distances. After them come the six side modes from TGIO_SIDE_ROWS, in ZYK_SIDE order.
// The last member is a Coordinate, whose own table addresses BodyCoordRecord fields, so its
// placement values are not among the ZykSidePyramid fields listed here.
#define TGIO_SIDE_PYRAMID_ROWS(M)                                                                       \
  M(Int, xCount, "X Count", TGIO_FIELD(ZykSidePyramid, xCount))                                        \
  M(Int, yCount, "Y Count", TGIO_FIELD(ZykSidePyramid, yCount))                                        \
  M(Int, zCount, "Z Count", TGIO_FIELD(ZykSidePyramid, zCount))                                        \
  M(Mm, plateWidth, "Plate Width ", TGIO_FIELD(ZykSidePyramid, plateWidth))                            \
  M(Mm, plateLength, "Plate Length ", TGIO_FIELD(ZykSidePyramid, plateLength))                         \
  M(Mm, plateHeight, "Plate Height ", TGIO_FIELD(ZykSidePyramid, plateHeight))                         \
  M(Mm, topWidth, "Top Width ", TGIO_FIELD(ZykSidePyramid, topWidth))                                  \
  M(Mm, bottomWidth, "Bottom Width ", TGIO_FIELD(ZykSidePyramid, bottomWidth))                         \
  M(Mm, height, "Pyramid Height ", TGIO_FIELD(ZykSidePyramid, height))                                 \
  M(Mm, xDistance, "X Distance", TGIO_FIELD(ZykSidePyramid, xDistance))                                \
  M(Mm, yDistance, "Y Distance", TGIO_FIELD(ZykSidePyramid, yDistance))                                \
  M(Mm, zDistance, "Z Distance", TGIO_FIELD(ZykSidePyramid, zDistance))                                \
  TGIO_SIDE_ROWS(M, ZykSidePyramid)                                                                    \
  M(Sub, coord, "CMM Coordinate", Coordinate)

// Fourteen value rows of ZykSphereArrayPlate come first, and the sphere radius among them passes
// as stored, with no conversion. The six side modes and the Coordinate member follow, so once the
// side rows are expanded the structure has 21 members in display order.
#define TGIO_SPHERE_ARRAY_ROWS(M)                                                                       \
  M(Int, xCount, "X Count", TGIO_FIELD(ZykSphereArrayPlate, xCount))                                   \
  M(Int, yCount, "Y Count", TGIO_FIELD(ZykSphereArrayPlate, yCount))                                   \
  M(Int, zCount, "Z Count", TGIO_FIELD(ZykSphereArrayPlate, zCount))                                   \
  M(Mm, plateWidth, "Plate Width ", TGIO_FIELD(ZykSphereArrayPlate, plateWidth))                       \
  M(Mm, plateLength, "Plate Length ", TGIO_FIELD(ZykSphereArrayPlate, plateLength))                    \
  M(Mm, plateHeight, "Plate Height ", TGIO_FIELD(ZykSphereArrayPlate, plateHeight))                    \
  M(Mm, baseTopSizeX, "Base Pyramid Width ", TGIO_FIELD(ZykSphereArrayPlate, baseTopSizeX))            \
  M(Mm, baseTopSizeY, "Base Pyramid Length ", TGIO_FIELD(ZykSphereArrayPlate, baseTopSizeY))           \
  M(Mm, baseTopHeight, "Base Pyramid Height ", TGIO_FIELD(ZykSphereArrayPlate, baseTopHeight))         \
  M(Mm, radius, "Sphere Radius ", TGIO_FIELD(ZykSphereArrayPlate, radius))                             \
  M(Mm, centerHeight, "Sphere Center Height", TGIO_FIELD(ZykSphereArrayPlate, centerHeight))           \
  M(Mm, xDistance, "X Distance", TGIO_FIELD(ZykSphereArrayPlate, xDistance))                           \
  M(Mm, yDistance, "Y Distance", TGIO_FIELD(ZykSphereArrayPlate, yDistance))                           \
  M(Mm, zDistance, "Z Distance", TGIO_FIELD(ZykSphereArrayPlate, zDistance))                           \
  TGIO_SIDE_ROWS(M, ZykSphereArrayPlate)                                                               \
  M(Sub, coord, "CMM Coordinate", Coordinate)

// This list follows the sphere array, but on ZykInclinedPyramidArray: it has only X and Y counts
// and distances, no Z row and no side modes. The pyramid's top and bottom widths and its height
// are record fields read as stored. The Coordinate member is last, as in the other grid bodies.
#define TGIO_INCLINED_BALL_PLATE_ROWS(M)                                                                \
  M(Int, xCount, "X Count", TGIO_FIELD(ZykInclinedPyramidArray, xCount))                               \
  M(Int, yCount, "Y Count", TGIO_FIELD(ZykInclinedPyramidArray, yCount))                               \
  M(Mm, plateWidth, "Plate Width ", TGIO_FIELD(ZykInclinedPyramidArray, plateWidth))                   \
  M(Mm, plateLength, "Plate Length ", TGIO_FIELD(ZykInclinedPyramidArray, plateLength))                \
  M(Mm, plateHeight, "Plate Height ", TGIO_FIELD(ZykInclinedPyramidArray, plateHeight))                \
  M(Mm, baseTopSizeX, "Base Pyramid Width ", TGIO_FIELD(ZykInclinedPyramidArray, baseTopSizeX))        \
  M(Mm, baseTopSizeY, "Base Pyramid Length ", TGIO_FIELD(ZykInclinedPyramidArray, baseTopSizeY))       \
  M(Mm, baseTopHeight, "Base Pyramid Height ", TGIO_FIELD(ZykInclinedPyramidArray, baseTopHeight))     \
  M(Mm, pyramidTopWidth, "Top Width ", TGIO_FIELD(ZykInclinedPyramidArray, pyramidTopWidth))           \
  M(Mm, pyramidBottomWidth, "Bottom Width ", TGIO_FIELD(ZykInclinedPyramidArray, pyramidBottomWidth))  \
  M(Mm, pyramidHeight, "Pyramid Height ", TGIO_FIELD(ZykInclinedPyramidArray, pyramidHeight))          \
  M(Mm, xDistance, "X Distance", TGIO_FIELD(ZykInclinedPyramidArray, xDistance))                       \
  M(Mm, yDistance, "Y Distance", TGIO_FIELD(ZykInclinedPyramidArray, yDistance))                       \
  M(Sub, coord, "CMM Coordinate", Coordinate)

// The rows are fields of ZykPyramidGridBall, with X and Y counts only and no side modes, and the
// record field baseHeight is shown as Plate Height. onFlankSides is the only record field in these
// lists that is given a conversion: it is a Flag read through NonZero. The Coordinate member comes
// last.
#define TGIO_PYRAMID_GRID_BALLS_ROWS(M)                                                                 \
  M(Int, xCount, "X Count", TGIO_FIELD(ZykPyramidGridBall, xCount))                                    \
  M(Int, yCount, "Y Count", TGIO_FIELD(ZykPyramidGridBall, yCount))                                    \
  M(Mm, topWidth, "Top Width ", TGIO_FIELD(ZykPyramidGridBall, topWidth))                              \
  M(Mm, bottomWidth, "Bottom Width ", TGIO_FIELD(ZykPyramidGridBall, bottomWidth))                     \
  M(Mm, topLength, "Top Length ", TGIO_FIELD(ZykPyramidGridBall, topLength))                           \
  M(Mm, bottomLength, "Bottom Length ", TGIO_FIELD(ZykPyramidGridBall, bottomLength))                  \
  M(Mm, pyramidHeight, "Pyramid Height ", TGIO_FIELD(ZykPyramidGridBall, pyramidHeight))               \
  M(Mm, baseHeight, "Plate Height ", TGIO_FIELD(ZykPyramidGridBall, baseHeight))                       \
  M(Mm, xDistance, "X Distance", TGIO_FIELD(ZykPyramidGridBall, xDistance))                            \
  M(Mm, yDistance, "Y Distance", TGIO_FIELD(ZykPyramidGridBall, yDistance))                            \
  M(Mm, radius, "Sphere Radius ", TGIO_FIELD(ZykPyramidGridBall, radius))                              \
  M(Mm, centerHeight, "Sphere Center Height", TGIO_FIELD(ZykPyramidGridBall, centerHeight))            \
  M(Flag, onFlankSides, "On Flanke Sides", TGIO_FIELD(ZykPyramidGridBall, onFlankSides, NonZero))      \
  M(Sub, coord, "CMM Coordinate", Coordinate)

// The body kinds of the selection in declaration order: type id, structure, member, label.
#define TGIO_CALIBRATION_BODIES(BODY)                                                                   \
  BODY(1, CubeParams, cube, "Square Bar")                                                              \
  BODY(2, CylinderParams, cylinder, "Cylinder")                                                        \
  BODY(3, SphereParams, sphere, "Sphere")                                                              \
  BODY(4, ConeParams, cone, "Cone")                                                                    \
  BODY(5, PyramidParams, pyramid, "Pyramid")                                                           \
  BODY(6, BallBarParams, ballBar, "Ball Bar")                                                          \
  BODY(7, SixSidePyramodParams, sixSidePyramid, "Six sided Pyramid")                                   \
  BODY(8, CylinderPyramidParams, cylinderPyramid, "Pyramid around Cylinder")                           \
  BODY(9, ConvexConeParams, convexCone, "Convex Cone Body")                                            \
  BODY(10, ConcaveConeParams, concaveCone, "Concave Cone Body")                                        \
  BODY(11, CubidGaugeParams, cubidGauge, "Double Pyramid")                                             \
  BODY(12, WedgePyramidParams, wedgePyramid, "Wedge Pyramid")                                          \
  BODY(13, SidePyramidParams, sidePyramid, "Grid Pyramid")                                             \
  BODY(24, PyramidGridBallsParams, pyramidBallGrid, "Pyramid Ball Grid")                               \
  BODY(14, CheckerBoardParams, checkerBoard, "Checkerboard")                                           \
  BODY(25, GridPlaneParams, gridPlane, "Planar Grid Pattern")                                          \
  BODY(26, TripleBallsParams, tripleBalls, "Triple Balls")                                             \
  BODY(17, SphereArrayParams, sphereArray, "Sphere Array Plate")                                       \
  BODY(18, InclinedBallPlateParams, inclinedBallPlate, "Inclined Side Pyramid")                        \
  BODY(20, PolygonSphereParams, polygonShere, "Polygon Bar + Ball")                                    \
  BODY(21, CubeSphereParams, cubeShere, "Square Bar + Balls")                                          \
  BODY(22, FoldingCheckerParams, foldingChecker, "Folding Checkerboard")                               \
  BODY(23, CubeSphereNormalParams, CubeSphereNormal, "Defiend Square Bar + Balls")                     \
  BODY(27, DotsPlaneParams, dotsPlane, "Dots + Plane")                                                 \
  BODY(28, DrawingPlaneParams, drawingPlane, "Drawing Plane")                                          \
  BODY(29, RandomMarkersParams, randomMarker, "Random Markers")
