// The square bar with markers.
#include "CalibrationBodies.h"
#include "CalibrationBodiesBinding.h"
#include "TgIoSupport.h"

namespace {

using TgIoCalibrationBodies::Binding::OptionText;
using TgIoCalibrationBodies::Binding::Options;

// There is no marker kind 1.
constexpr OptionText kMarkerTypeTexts[] = {{0, "Not Used"},      {2, "Deep Hole"},      {3, "Shallow Hole"},
                                           {4, "Circular Disc"}, {5, "Concave Sphere"}, {6, "Convex Sphere"},
                                           {7, "Concave Cone"},  {8, "Convex Cone"},    {9, "Ball"}};
// Marker type values are 0 and 2 to 9. ShowMarkers treats 0 as "no marker" and 7 and 8, the two
// cone kinds, as the cases that show the cone group instead of the radius.
constexpr Options kMarkerTypes{kMarkerTypeTexts, true};
// Counts 0 to 5. ShowMarkers shows the distance only for a count above 1, since a single marker
// has no spacing.
constexpr OptionText kMarkerCountTexts[] = {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}};
constexpr Options kMarkerCounts{kMarkerCountTexts, false};

} // namespace

TGIO_BODY_TABLE(TgIoCalibrationBodies::CubeParams, TGIO_CUBE_ROWS)

namespace TgIoCalibrationBodies {

// Registers the members with the binding, so the name lists passed to Binding::Get below can find
// them.
CubeParams::CubeParams() { Binding::Register(*this); }

// Reads in three steps: the plain values, then the cone group, then radius and distance. It ends
// by recomputing visibility with a fresh editability answer from the engine. Without global
// parameters nothing is read and visibility is left as it was.
void CubeParams::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = Binding::ParamsOf(element);
  if (gp == nullptr) return;
  Binding::Get(*this, Binding::Place{gp}, {"width", "length", "height", "markerType", "markerCount"});
  cone.GetParamAttrs(element);
  Binding::Get(*this, Binding::Place{gp}, {"radius", "distance"});
  UpdateParamAttrs(element);
}

void CubeParams::SetParamAttrs(ZykElement* element) {
  const Binding::Place at{Binding::ParamsForSet(element, "TgIoCalibrationBodies::CubeParams::SetParamAttrs")};
  // The marker values are written also while hidden; only the marker cone waits until it is shown.
  Binding::Set(*this, at, nullptr);
  // A hidden cone group keeps its values and does not overwrite the engine's cone settings.
  if (TgIo::Shown(cone)) cone.SetParamAttrs(element);
}

// Asks the engine whether markers are editable and caches the answer in markersEditable_.
void CubeParams::UpdateParamAttrs(ZykElement* element) { ShowMarkers(Binding::ParamsOf(element), true); }

// Reuses the cached markersEditable_ without asking the engine.
void CubeParams::UpdateParamAttrs() { ShowMarkers(nullptr, false); }

void CubeParams::ShowMarkers(ZykGlobalParams* gp, bool askEngine) {
  // With askEngine set, each call queries the engine again and refreshes the cache; otherwise it
  // returns the last cached answer.
  const auto edit = [&] {
    if (askEngine) markersEditable_ = ZykGlobalParams_EditUseMarker(gp) != 0;
    return markersEditable_;
  };
  // Example with editing allowed: type 7 and count 2 show type, count, distance and cone, but hide
  // radius. Type 0 shows only the type.
  const int type = markerType;
  const int count = markerCount;
  const bool cones = type == 7 || type == 8;
  TgIo::Show(markerType, edit());
  TgIo::Show(markerCount, edit() && type > 0);
  TgIo::Show(radius, edit() && type > 0 && !cones);
  TgIo::Show(distance, edit() && type > 0 && count > 1);
  TgIo::Show(cone, edit() && cones);
}

} // namespace TgIoCalibrationBodies
