// Board and plane bodies: checkerboard, folding checkerboard, planar grid, dots plane, drawing plane.
#include "CalibrationBodies.h"
#include "CalibrationBodiesBinding.h"

namespace {

using TgIoCalibrationBodies::Binding::OptionText;
using TgIoCalibrationBodies::Binding::Options;

// These texts are translated; their values run from 0, which means no marker, to 8.
constexpr OptionText kCheckerMarkerTexts[] = {{0, "Not Used"},      {1, "White Circle"},   {2, "Black Circle"},
                                              {3, "White Cross"},   {4, "Black Cross"},    {5, "White Block"},
                                              {6, "Black Block"},   {7, "White 3 Circles"}, {8, "Black 3 Circles"}};
constexpr Options kCheckerMarkers{kCheckerMarkerTexts, true};
constexpr OptionText kCheckerMethodTexts[] = {{0, "linear Edge"}, {1, "FFT Transform"}, {2, "Local Corner"}};
constexpr Options kCheckerMethods{kCheckerMethodTexts, true};
// The counts are plain digits and are not translated.
constexpr OptionText kPlaneCountTexts[] = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}};
constexpr Options kPlaneCounts{kPlaneCountTexts, false};
// The values 1 to 3 match the range that the ShapeCode conversion limits a value to.
constexpr OptionText kDotShapeTexts[] = {{1, "Dark Circles"}, {2, "Bright Circles"}, {3, "Stick Markers"}};
constexpr Options kDotShapes{kDotShapeTexts, true};
constexpr OptionText kContourModeTexts[] = {{1, "Heightmap"}, {2, "Texture"}, {3, "Height + Texture"}};
constexpr Options kContourModes{kContourModeTexts, true};
// Unlike the dot shapes, these values start at 0.
constexpr OptionText kDrawingShapeTexts[] = {{0, "Rectangle"}, {1, "Straight Line"}, {2, "Circle"}, {3, "Ellipse"}};
constexpr Options kDrawingShapes{kDrawingShapeTexts, true};

} // namespace

// These tables also serve the keyed gets and sets below. A key that is not in its table throws
// from RowFor.
TGIO_BODY_TABLE(TgIoCalibrationBodies::CheckerBoardParams, TGIO_CHECKER_BOARD_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::FoldingCheckerParams, TGIO_FOLDING_CHECKER_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::GridPlaneParams, TGIO_GRID_PLANE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::DotsPlaneParams, TGIO_DOTS_PLANE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::DrawingPlaneParams, TGIO_DRAWING_PLANE_ROWS)

namespace TgIoCalibrationBodies {

using Binding::ParamsForSet;
using Binding::ParamsOf;
using Binding::Place;

// The engine keeps no evaluation method: `method` is neither read nor written.
TGIO_TABLE_BODY(CheckerBoardParams)
TGIO_TABLE_BODY(FoldingCheckerParams)

// A ball radius of 0 is the engine's plane without a ball, so the ball is in use when the engine's radius
// is above 0.
GridPlaneParams::GridPlaneParams() { Binding::Register(*this); }

void GridPlaneParams::GetParamAttrs(ZykElement* element) {
  if (ZykGlobalParams* gp = ParamsOf(element))
    Binding::Get(*this, Place{gp}, {"size", "ballRadius", "back", "spacing", "useBall"});
}

void GridPlaneParams::SetParamAttrs(ZykElement* element) {
  const Place at{ParamsForSet(element, "TgIoCalibrationBodies::GridPlaneParams::SetParamAttrs")};
  // This clears the member itself, not only the value sent, so a later get reads 0 back.
  if (!useBall) ballRadius = 0.0;
  // Only size and ballRadius go through their rows, with no status test. The spacing row is
  // handled separately because its sign carries the background.
  Binding::Set(*this, at, nullptr, {"size", "ballRadius"});
  // A dark background is kept as a negative spacing.
  Binding::Write(Binding::RowFor<GridPlaneParams>("spacing").bind, at, back ? spacing : -spacing);
}

DotsPlaneParams::DotsPlaneParams() { Binding::Register(*this); }

void DotsPlaneParams::GetParamAttrs(ZykElement* element) {
  if (ZykGlobalParams* gp = ParamsOf(element))
    Binding::Get(*this, Place{gp},
                 {"useRand", "shape", "width", "length", "radius", "distX", "distY", "countX", "countY", "count"});
}

void DotsPlaneParams::SetParamAttrs(ZykElement* element) {
  const Place at{ParamsForSet(element, "TgIoCalibrationBodies::DotsPlaneParams::SetParamAttrs")};
  // The sizes are written first, then the shape code, then the counts, and no status is tested.
  Binding::Set(*this, at, nullptr, {"width", "length", "radius", "distX", "distY"});
  // The shape code: the shape, negated for random patterns.
  const double code = shape;
  // For example, shape 2 with useRand set is sent as -2, and as 2 without it. The shape row's own
  // conversion is bypassed because Write is called directly.
  Binding::Write(Binding::RowFor<DotsPlaneParams>("shape").bind, at, useRand ? -code : code);
  Binding::Set(*this, at, nullptr, {"countX", "countY", "count"});
}

// Every write is tested: the first refusal stops the rest.
DrawingPlaneParams::DrawingPlaneParams() { Binding::Register(*this); }

void DrawingPlaneParams::GetParamAttrs(ZykElement* element) {
  // Only these rows are read, in this order. Without global parameters the members stay as they
  // are.
  if (ZykGlobalParams* gp = ParamsOf(element))
    Binding::Get(*this, Place{gp}, {"contourMode", "shape", "width", "length", "thick", "dX", "dY"});
}

void DrawingPlaneParams::SetParamAttrs(ZykElement* element) {
  static constexpr const char* kOrigin = "TgIoCalibrationBodies::DrawingPlaneParams::SetParamAttrs";
  // The shape and the contour mode are written last, after the sizes and offsets. Missing global
  // parameters throw before any write.
  Binding::Set(*this, Place{ParamsForSet(element, kOrigin)}, kOrigin,
               {"width", "length", "thick", "dX", "dY", "shape", "contourMode"});
}

} // namespace TgIoCalibrationBodies
