// Ball bodies and random markers: polygon bar with a ball, square bar with balls (both forms), triple
// balls, random stick markers.
#include "CalibrationBodies.h"
#include "CalibrationBodiesBinding.h"

namespace {

using TgIoCalibrationBodies::Binding::OptionText;
using TgIoCalibrationBodies::Binding::Options;

constexpr OptionText kPolygonSideTexts[] = {{4, "4"}, {5, "5"}, {6, "6"}};
constexpr Options kPolygonSides{kPolygonSideTexts, false};

} // namespace

TGIO_BODY_TABLE(TgIoCalibrationBodies::PolygonSphereParams, TGIO_POLYGON_SPHERE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::CubeSphereParams, TGIO_CUBE_SPHERE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::CubeSphereNormalParams, TGIO_CUBE_SPHERE_NORMAL_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::TripleBallsParams, TGIO_TRIPLE_BALLS_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::RandomMarkersParams, TGIO_RANDOM_MARKERS_ROWS)

namespace TgIoCalibrationBodies {

TGIO_TABLE_BODY(PolygonSphereParams)
TGIO_TABLE_BODY(CubeSphereParams)
TGIO_TABLE_BODY(CubeSphereNormalParams)
TGIO_TABLE_BODY(TripleBallsParams)
TGIO_TABLE_BODY(RandomMarkersParams)

} // namespace TgIoCalibrationBodies
