// Pyramid and cone bodies: pyramid, six-sided pyramid, convex and concave cone bodies, pyramid around a
// cylinder.
#include "CalibrationBodies.h"
#include "CalibrationBodiesBinding.h"

TGIO_BODY_TABLE(TgIoCalibrationBodies::PyramidParams, TGIO_PYRAMID_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::SixSidePyramodParams, TGIO_SIX_SIDE_PYRAMID_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::ConvexConeParams, TGIO_CONVEX_CONE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::ConcaveConeParams, TGIO_CONCAVE_CONE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::CylinderPyramidParams, TGIO_CYLINDER_PYRAMID_ROWS)

namespace TgIoCalibrationBodies {

using Binding::ParamsForSet;
using Binding::ParamsOf;
using Binding::Place;

// The engine keeps twice the widths of both pyramids: set doubles them and get halves them, so that a
// get followed by a set keeps the values.
TGIO_TABLE_BODY(PyramidParams)
TGIO_TABLE_BODY(SixSidePyramodParams)
TGIO_TABLE_BODY(ConvexConeParams)
TGIO_TABLE_BODY(ConcaveConeParams)

namespace {
// Both ways in the engine's order: slot 8 first, then the cylinder of slot 31 as X, Y, Z.
const std::initializer_list<std::string_view> kCylinderPyramidOrder = {
    "bottomWidth", "topWidth", "pyramidHeight", "cylinderRadius", "pyramidCount", "cylinderHeight"};
} // namespace

CylinderPyramidParams::CylinderPyramidParams() { Binding::Register(*this); }

void CylinderPyramidParams::GetParamAttrs(ZykElement* element) {
  if (ZykGlobalParams* gp = ParamsOf(element)) Binding::Get(*this, Place{gp}, kCylinderPyramidOrder);
}

void CylinderPyramidParams::SetParamAttrs(ZykElement* element) {
  Binding::Set(*this, Place{ParamsForSet(element, "TgIoCalibrationBodies::CylinderPyramidParams::SetParamAttrs")}, nullptr,
               kCylinderPyramidOrder);
}

} // namespace TgIoCalibrationBodies
