// TgIoCalibrationBodies::Coordinate: a body's placement copied from and to the engine's record.
#include "CalibrationBodies.h"
#include "CalibrationBodiesBinding.h"
#include "TgIoSupport.h"

namespace {

using TgIoCalibrationBodies::Binding::OptionText;
using TgIoCalibrationBodies::Binding::Options;

// Each option pairs the value kept in the record's mode field with its text; the values are not in
// list order, so the second option is stored as 14 and the fourth as 2.
constexpr OptionText kTransformModeTexts[] = {
    {0, "Standard Angles ABC"}, {14, "Reverse Angles CAB"}, {1, "Euler Angles ZYX"}, {2, "Euler Angles XYZ"}};
constexpr Options kTransformModes{kTransformModeTexts, true};

} // namespace

TGIO_BODY_TABLE(TgIoCalibrationBodies::Coordinate, TGIO_COORDINATE_ROWS)

namespace TgIoCalibrationBodies {
namespace {

using Angle = Tl::Params::Value<double>;

// Gives the three angles their titles pairwise, labels[0] to the first angle and so on, in the
// same A, B, C order as the caller's array.
void Relabel(Angle* const (&angles)[3], const char* const (&labels)[3]) {
  for (int i = 0; i < 3; ++i) angles[i]->SetTitle(Nd::Tools::NdText(labels[i]));
}

} // namespace

Coordinate::Coordinate() { Binding::Register(*this); }

void Coordinate::GetParamAttrs(const BodyCoordRecord& record) {
  // Only read from: the record stays as it is.
  Binding::Get(*this, Binding::Place{nullptr, reinterpret_cast<std::byte*>(const_cast<BodyCoordRecord*>(&record))});
}

void Coordinate::SetParamAttrs(BodyCoordRecord& record) {
  Binding::Set(*this, Binding::Place{nullptr, reinterpret_cast<std::byte*>(&record)}, nullptr);
}

void Coordinate::UpdateParamAttrs() {
  Angle* const angles[3] = {&cmmA, &cmmB, &cmmC};
  const int mode = cmmMode;
  // Mode 1 or 2 retitles A, B and C as X, Y and Z Angle, mode 0 or 14 gives back the tilt,
  // direction and rotation titles, and any other mode value leaves the titles as they were.
  if (mode == 1 || mode == 2) Relabel(angles, {"X Angle", "Y Angle", "Z Angle"});
  else if (mode == 0 || mode == 14) Relabel(angles, {"Tilt Angle", "Direction Angle", "Rotation Angle"});
}

} // namespace TgIoCalibrationBodies
