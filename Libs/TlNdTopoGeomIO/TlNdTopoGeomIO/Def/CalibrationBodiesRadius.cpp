// Radius bodies: cylinder, sphere, cone and ball bar.
#include "CalibrationBodies.h"
#include "CalibrationBodiesBinding.h"
#include "TgIoSupport.h"

// Each TGIO_BODY_TABLE builds one structure's table of engine values from its row list in
// CalibrationBodiesRows.h, and all four lists here address body slots.
TGIO_BODY_TABLE(TgIoCalibrationBodies::CylinderParams, TGIO_CYLINDER_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::SphereParams, TGIO_SPHERE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::ConeParams, TGIO_CONE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::BallBarParams, TGIO_BALL_BAR_ROWS)

namespace TgIoCalibrationBodies {

using Binding::ParamsForSet;
using Binding::ParamsOf;
using Binding::Place;

TGIO_TABLE_BODY(CylinderParams)

SphereParams::SphereParams() { Binding::Register(*this); }

// A null result from ParamsOf leaves every member as it was. Otherwise all four rows are read
// first and UpdateParamAttrs runs after, so width and length are shown or hidden by the usePlane
// value just loaded.
void SphereParams::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ParamsOf(element);
  if (gp == nullptr) return;
  Binding::Get(*this, Place{gp});
  UpdateParamAttrs();
}

void SphereParams::SetParamAttrs(ZykElement* element) {
  // The same origin text goes to both ParamsForSet and Set.
  static constexpr const char* kOrigin = "TgIoCalibrationBodies::SphereParams::SetParamAttrs";
  Binding::Set(*this, Place{ParamsForSet(element, kOrigin)}, kOrigin);
}

// Only width and length follow usePlane; radius and usePlane itself are not touched here.
void SphereParams::UpdateParamAttrs() {
  TgIo::Show(width, usePlane);
  TgIo::Show(length, usePlane);
}

TGIO_TABLE_BODY(ConeParams)
TGIO_TABLE_BODY(BallBarParams)

} // namespace TgIoCalibrationBodies
