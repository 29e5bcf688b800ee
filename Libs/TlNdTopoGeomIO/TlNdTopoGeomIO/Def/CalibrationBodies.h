// The calibration bodies (targets) of the topographic tools: the placement of a body, one structure per
// body kind and the selection that offers the kinds the engine allows and edits the chosen one. Each
// structure's members come from its row list in CalibrationBodiesRows.h.
#pragma once
#include <cstdint>
#include <string>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include "CalibrationBodiesRows.h"
#include "ReferenceFileList.h"

// Members from rows (the engine values are the binding's business).
#define TGIO_MEMBER(kind, name, label, ...) TGIO_MEMBER_##kind(name, __VA_ARGS__)
#define TGIO_MEMBER_Mm(name, bind) ::Tl::Params::Value<double> name;
#define TGIO_MEMBER_Deg(name, bind) ::Tl::Params::Value<double> name;
#define TGIO_MEMBER_Int(name, bind) ::Tl::Params::Value<int32_t> name;
#define TGIO_MEMBER_Flag(name, bind) ::Tl::Params::Value<bool> name;
#define TGIO_MEMBER_Choice(name, bind, init, options) ::Tl::Params::Enum<int> name{init};
#define TGIO_MEMBER_Side(name, bind) ::Tl::Params::Enum<SideUsedType> name{NotUsed};
#define TGIO_MEMBER_Sub(name, Type) Type name;

namespace TgIoCalibrationBodies {

// A body's placement: centre, three angles and the transform mode that says how the engine reads them.
// Its owners move the engine's record; it makes no engine call itself.
class Coordinate : public Tl::Params::Group {
public:
  Coordinate();

  void GetParamAttrs(const BodyCoordRecord& record);
  // Leaves the record's padding as given.
  void SetParamAttrs(BodyCoordRecord& record);
  // Labels of the angles by transform mode.
  void UpdateParamAttrs();

  TGIO_COORDINATE_ROWS(TGIO_MEMBER)
};

// Every body structure has the same two engine operations.
#define TGIO_BODY_OPERATIONS                                                                            \
  void GetParamAttrs(ZykElement* element);                                                             \
  void SetParamAttrs(ZykElement* element);

class CylinderParams : public Tl::Params::Group {
public:
  CylinderParams();
  TGIO_BODY_OPERATIONS
  TGIO_CYLINDER_ROWS(TGIO_MEMBER)
};

class SphereParams : public Tl::Params::Group {
public:
  SphereParams();
  TGIO_BODY_OPERATIONS
  // `width` and `length` are shown only with the plane.
  void UpdateParamAttrs();
  TGIO_SPHERE_ROWS(TGIO_MEMBER)
};

class ConeParams : public Tl::Params::Group {
public:
  ConeParams();
  TGIO_BODY_OPERATIONS
  TGIO_CONE_ROWS(TGIO_MEMBER)
};

class BallBarParams : public Tl::Params::Group {
public:
  BallBarParams();
  TGIO_BODY_OPERATIONS
  TGIO_BALL_BAR_ROWS(TGIO_MEMBER)
};

class CubeParams : public Tl::Params::Group {
public:
  CubeParams();
  TGIO_BODY_OPERATIONS
  // Marker visibility from the engine's marker editability, asked again for each rule.
  void UpdateParamAttrs(ZykElement* element);
  // The same rules with the last editability answer, for updates that do not reach the engine.
  void UpdateParamAttrs();
  TGIO_CUBE_ROWS(TGIO_MEMBER)

private:
  // With `askEngine` the engine (`gp`) is asked again for each rule, else the last answer holds.
  void ShowMarkers(ZykGlobalParams* gp, bool askEngine);
  bool markersEditable_ = false;
};

class PyramidParams : public Tl::Params::Group {
public:
  PyramidParams();
  TGIO_BODY_OPERATIONS
  TGIO_PYRAMID_ROWS(TGIO_MEMBER)
};

class SixSidePyramodParams : public Tl::Params::Group {
public:
  SixSidePyramodParams();
  TGIO_BODY_OPERATIONS
  TGIO_SIX_SIDE_PYRAMID_ROWS(TGIO_MEMBER)
};

class ConvexConeParams : public Tl::Params::Group {
public:
  ConvexConeParams();
  TGIO_BODY_OPERATIONS
  TGIO_CONVEX_CONE_ROWS(TGIO_MEMBER)
};

class ConcaveConeParams : public Tl::Params::Group {
public:
  ConcaveConeParams();
  TGIO_BODY_OPERATIONS
  TGIO_CONCAVE_CONE_ROWS(TGIO_MEMBER)
};

class CylinderPyramidParams : public Tl::Params::Group {
public:
  CylinderPyramidParams();
  TGIO_BODY_OPERATIONS
  TGIO_CYLINDER_PYRAMID_ROWS(TGIO_MEMBER)
};

class CheckerBoardParams : public Tl::Params::Group {
public:
  CheckerBoardParams();
  TGIO_BODY_OPERATIONS
  TGIO_CHECKER_BOARD_ROWS(TGIO_MEMBER)
};

class FoldingCheckerParams : public Tl::Params::Group {
public:
  FoldingCheckerParams();
  TGIO_BODY_OPERATIONS
  TGIO_FOLDING_CHECKER_ROWS(TGIO_MEMBER)
};

class GridPlaneParams : public Tl::Params::Group {
public:
  GridPlaneParams();
  TGIO_BODY_OPERATIONS
  TGIO_GRID_PLANE_ROWS(TGIO_MEMBER)
};

class DotsPlaneParams : public Tl::Params::Group {
public:
  DotsPlaneParams();
  TGIO_BODY_OPERATIONS
  TGIO_DOTS_PLANE_ROWS(TGIO_MEMBER)
};

class DrawingPlaneParams : public Tl::Params::Group {
public:
  DrawingPlaneParams();
  TGIO_BODY_OPERATIONS
  TGIO_DRAWING_PLANE_ROWS(TGIO_MEMBER)
};

class PolygonSphereParams : public Tl::Params::Group {
public:
  PolygonSphereParams();
  TGIO_BODY_OPERATIONS
  TGIO_POLYGON_SPHERE_ROWS(TGIO_MEMBER)
};

class CubeSphereParams : public Tl::Params::Group {
public:
  CubeSphereParams();
  TGIO_BODY_OPERATIONS
  TGIO_CUBE_SPHERE_ROWS(TGIO_MEMBER)
};

class CubeSphereNormalParams : public Tl::Params::Group {
public:
  CubeSphereNormalParams();
  TGIO_BODY_OPERATIONS
  TGIO_CUBE_SPHERE_NORMAL_ROWS(TGIO_MEMBER)
};

class TripleBallsParams : public Tl::Params::Group {
public:
  TripleBallsParams();
  TGIO_BODY_OPERATIONS
  TGIO_TRIPLE_BALLS_ROWS(TGIO_MEMBER)
};

class RandomMarkersParams : public Tl::Params::Group {
public:
  RandomMarkersParams();
  TGIO_BODY_OPERATIONS
  TGIO_RANDOM_MARKERS_ROWS(TGIO_MEMBER)
};

class CubidGaugeParams : public Tl::Params::Group {
public:
  CubidGaugeParams();
  TGIO_BODY_OPERATIONS
  TGIO_CUBID_GAUGE_ROWS(TGIO_MEMBER)
};

class WedgePyramidParams : public Tl::Params::Group {
public:
  WedgePyramidParams();
  TGIO_BODY_OPERATIONS
  TGIO_WEDGE_PYRAMID_ROWS(TGIO_MEMBER)
};

class SidePyramidParams : public Tl::Params::Group {
public:
  enum SideUsedType : int { NotUsed = 0, Grid = 1, Rectangle = 2, Ellipse = 3 };

  SidePyramidParams();
  TGIO_BODY_OPERATIONS
  TGIO_SIDE_PYRAMID_ROWS(TGIO_MEMBER)
};

class SphereArrayParams : public Tl::Params::Group {
public:
  enum SideUsedType : int { NotUsed = 0, Grid = 1, Rectangle = 2, Ellipse = 3 };

  SphereArrayParams();
  TGIO_BODY_OPERATIONS
  TGIO_SPHERE_ARRAY_ROWS(TGIO_MEMBER)
};

class InclinedBallPlateParams : public Tl::Params::Group {
public:
  InclinedBallPlateParams();
  TGIO_BODY_OPERATIONS
  TGIO_INCLINED_BALL_PLATE_ROWS(TGIO_MEMBER)
};

class PyramidGridBallsParams : public Tl::Params::Group {
public:
  PyramidGridBallsParams();
  TGIO_BODY_OPERATIONS
  TGIO_PYRAMID_GRID_BALLS_ROWS(TGIO_MEMBER)
};

#undef TGIO_BODY_OPERATIONS

// The body selection: the type the engine models, every body kind's structure (only the selected one is
// shown and written), the CMM correction files, the one-shot "Recreate Model" and the placement.
class CalibBodiesParams : public Tl::Params::Group {
public:
  CalibBodiesParams();

  void GetParamAttrs(ZykElement* element);
  void SetParamAttrs(ZykElement* element);
  void UpdateParamAttrs();

  Tl::Params::Enum<int> calibIndex;
#define TGIO_DECLARE_BODY(id, Type, name, label) Type name;
  TGIO_CALIBRATION_BODIES(TGIO_DECLARE_BODY)
#undef TGIO_DECLARE_BODY
  TgIoReferenceFileList::FileNameList cmmFile;
  Tl::Params::Value<bool> doUpdate{false};
  Coordinate bodyCoord;
};

} // namespace TgIoCalibrationBodies
