// Block bodies: double pyramid, wedge pyramid, grid pyramid, sphere array plate, inclined side pyramid
// and pyramid ball grid. The engine keeps each in a record of its own, read and written in place, with
// flags that decide which side members and whether the placement are shown.
#include <utility>
#include "CalibrationBodies.h"
#include "CalibrationBodiesBinding.h"
#include "TgIoSupport.h"

namespace {

using TgIoCalibrationBodies::Binding::OptionText;
using TgIoCalibrationBodies::Binding::Options;

// These texts are translated, and the values 0 to 3 are stored in the rows that use kSideModes.
constexpr OptionText kSideModeTexts[] = {{0, "Not Used"}, {1, "Grid"}, {2, "Rectangle"}, {3, "Ellipse"}};
constexpr Options kSideModes{kSideModeTexts, true};

} // namespace

// Each table comes from the body's row list. The block bodies' rows mostly name record fields
// through TGIO_FIELD, so their Place must carry the record.
TGIO_BODY_TABLE(TgIoCalibrationBodies::CubidGaugeParams, TGIO_CUBID_GAUGE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::WedgePyramidParams, TGIO_WEDGE_PYRAMID_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::SidePyramidParams, TGIO_SIDE_PYRAMID_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::SphereArrayParams, TGIO_SPHERE_ARRAY_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::InclinedBallPlateParams, TGIO_INCLINED_BALL_PLATE_ROWS)
TGIO_BODY_TABLE(TgIoCalibrationBodies::PyramidGridBallsParams, TGIO_PYRAMID_GRID_BALLS_ROWS)

namespace TgIoCalibrationBodies {
namespace {

// Pairs the element's global parameters with the body's own engine record. Place exposes the
// record as bytes so that rows can address its fields by offset.
template <class Record> struct Block {
  ZykGlobalParams* gp;
  Record* record;
  Binding::Place Place() const { return {gp, reinterpret_cast<std::byte*>(record)}; }
};

// The element's record; null when the element has none.
template <class Record> Block<Record> BlockOf(ZykElement* element, Record* (*getter)(ZykGlobalParams*)) {
  ZykGlobalParams* gp = Binding::ParamsOf(element);
  // The getter is called only when there are global parameters, so a missing set or a missing
  // record both give a null record.
  return {gp, gp != nullptr ? getter(gp) : nullptr};
}

// The same for a set, which cannot go on without the record: throws status 0 with `origin`.
template <class Record>
Block<Record> BlockForSet(ZykElement* element, Record* (*getter)(ZykGlobalParams*), const char* origin) {
  const Block<Record> block = BlockOf(element, getter);
  // A null record also covers missing global parameters, because BlockOf leaves the record null in
  // that case.
  if (block.record == nullptr) ThrowStatus(zFAIL, origin);
  return block;
}

// The placement member is shown only when the record's used flag is not 0, and its values are read
// from the record either way.
void GetCoordinate(Coordinate& coord, int32_t used, const BodyCoordRecord& record) {
  TgIo::Show(coord, used != 0);
  coord.GetParamAttrs(record);
}

} // namespace

CubidGaugeParams::CubidGaugeParams() { Binding::Register(*this); }

// Without a record the members keep their current values. With one, every row is read in table
// order.
void CubidGaugeParams::GetParamAttrs(ZykElement* element) {
  const auto block = BlockOf(element, ZykGlobalParams_CuboidGaugePlate);
  if (block.record != nullptr) Binding::Get(*this, block.Place());
}

void CubidGaugeParams::SetParamAttrs(ZykElement* element) {
  const auto block =
      BlockForSet(element, ZykGlobalParams_CuboidGaugePlate, "TgIoCalibrationBodies::CubidGaugeParams::SetParamAttrs");
  // Rows are written in table order with no status test. The cuboid plate is then built from the
  // record, so the build sees every new value.
  Binding::Set(*this, block.Place(), nullptr);
  ZykElement_CreateCuboidPlate(element);
}

WedgePyramidParams::WedgePyramidParams() { Binding::Register(*this); }

void WedgePyramidParams::GetParamAttrs(ZykElement* element) {
  const auto block = BlockOf(element, ZykGlobalParams_WedgePyramidParams);
  if (block.record != nullptr) Binding::Get(*this, block.Place());
}

void WedgePyramidParams::SetParamAttrs(ZykElement* element) {
  const auto block =
      BlockForSet(element, ZykGlobalParams_WedgePyramidParams, "TgIoCalibrationBodies::WedgePyramidParams::SetParamAttrs");
  // This body only writes its record; no engine build follows here.
  Binding::Set(*this, block.Place(), nullptr);
}

SidePyramidParams::SidePyramidParams() { Binding::Register(*this); }

void SidePyramidParams::GetParamAttrs(ZykElement* element) {
  const auto block = BlockOf(element, ZykGlobalParams_SidePyramidParams);
  // Without a record, both the members and their visibility stay as they are.
  if (block.record == nullptr) return;
  Binding::Get(*this, block.Place());
  const ZykSidePyramid& r = *block.record;
  // The side mask numbers the sides in its own order.
  const std::pair<Tl::Params::ParamsBase*, int> sides[] = {{&positiveX, 0}, {&positiveY, 1}, {&positiveZ, 2},
                                                           {&negativeX, 3}, {&negativeY, 4}, {&negativeZ, 5}};
  // Each side member is shown when its bit in the mask is set. For example, a mask of 5 (bits 0
  // and 2) shows positiveX and positiveZ only.
  for (const auto& [side, bit] : sides) TgIo::Show(*side, (r.sideMask >> bit & 1) != 0);
  const int32_t* modes = r.sideModes;
  // The mode array is indexed by the ZYK_SIDE_* constants, not by the mask's bit order. The Z
  // count and distance are shown only when some side is in use and none of the four X and Y sides
  // has a mode above 0. For example, a mask of 4 with all modes at 0 shows them.
  const bool zOnly = r.sideMask != 0 && modes[ZYK_SIDE_POSITIVE_X] <= 0 && modes[ZYK_SIDE_POSITIVE_Y] <= 0 &&
                     modes[ZYK_SIDE_NEGATIVE_X] <= 0 && modes[ZYK_SIDE_NEGATIVE_Y] <= 0;
  TgIo::Show(zCount, zOnly);
  TgIo::Show(zDistance, zOnly);
  GetCoordinate(coord, r.coordUsed, r.coord);
}

void SidePyramidParams::SetParamAttrs(ZykElement* element) {
  static constexpr const char* kOrigin = "TgIoCalibrationBodies::SidePyramidParams::SetParamAttrs";
  const auto block = BlockForSet(element, ZykGlobalParams_SidePyramidParams, kOrigin);
  Binding::Set(*this, block.Place(), nullptr);
  // The placement goes into the record after the rows, so the record is complete before the engine
  // update reads it.
  coord.SetParamAttrs(block.record->coord);
  const zStatus status = ZykElement_UpdateSidePyramid(element, 0);
  // Only the update's status is tested; the row writes before it are not.
  if (status != zOK) ThrowStatus(status, kOrigin);
}

SphereArrayParams::SphereArrayParams() { Binding::Register(*this); }

void SphereArrayParams::GetParamAttrs(ZykElement* element) {
  const auto block = BlockOf(element, ZykGlobalParams_SphereArrayPlate);
  if (block.record == nullptr) return;
  Binding::Get(*this, block.Place());
  const ZykSphereArrayPlate& r = *block.record;
  for (Tl::Params::ParamsBase* side : {&positiveX, &positiveY, &positiveZ, &negativeX, &negativeY, &negativeZ})
    TgIo::Show(*side, r.sidesUsed != 0);
  GetCoordinate(coord, r.coordUsed, r.coord);
}

void SphereArrayParams::SetParamAttrs(ZykElement* element) {
  static constexpr const char* kOrigin = "TgIoCalibrationBodies::SphereArrayParams::SetParamAttrs";
  const auto block = BlockForSet(element, ZykGlobalParams_SphereArrayPlate, kOrigin);
  Binding::Set(*this, block.Place(), nullptr);
  coord.SetParamAttrs(block.record->coord);
  // The plate is built after the rows and the placement are in the record. A build status other
  // than OK throws.
  const zStatus status = ZykElement_CreateSphereArrayPlate(element);
  if (status != zOK) ThrowStatus(status, kOrigin);
}

// The engine builds this body when it is read, not when it is written.
InclinedBallPlateParams::InclinedBallPlateParams() { Binding::Register(*this); }

void InclinedBallPlateParams::GetParamAttrs(ZykElement* element) {
  const auto block = BlockOf(element, ZykGlobalParams_InclinedPyramidArray);
  if (block.record == nullptr) return;
  Binding::Get(*this, block.Place());
  GetCoordinate(coord, block.record->coordUsed, block.record->coord);
  // The build comes after the members and the placement have been read, so it does not change what
  // was read.
  ZykElement_CreateInclinedPyramid(element);
}

void InclinedBallPlateParams::SetParamAttrs(ZykElement* element) {
  const auto block = BlockForSet(element, ZykGlobalParams_InclinedPyramidArray,
                                 "TgIoCalibrationBodies::InclinedBallPlateParams::SetParamAttrs");
  Binding::Set(*this, block.Place(), nullptr);
  // Only the record is written; nothing is built on set.
  coord.SetParamAttrs(block.record->coord);
}

PyramidGridBallsParams::PyramidGridBallsParams() { Binding::Register(*this); }

void PyramidGridBallsParams::GetParamAttrs(ZykElement* element) {
  const auto block = BlockOf(element, ZykGlobalParams_PyramidGridBallParams);
  if (block.record == nullptr) return;
  Binding::Get(*this, block.Place());
  GetCoordinate(coord, block.record->coordUsed, block.record->coord);
}

void PyramidGridBallsParams::SetParamAttrs(ZykElement* element) {
  static constexpr const char* kOrigin = "TgIoCalibrationBodies::PyramidGridBallsParams::SetParamAttrs";
  const auto block = BlockForSet(element, ZykGlobalParams_PyramidGridBallParams, kOrigin);
  Binding::Set(*this, block.Place(), nullptr);
  coord.SetParamAttrs(block.record->coord);
  // The update follows the complete record, and its status is tested in the same way as for the
  // side pyramid.
  const zStatus status = ZykElement_UpdatePyramidBallGrid(element, 0);
  if (status != zOK) ThrowStatus(status, kOrigin);
}

} // namespace TgIoCalibrationBodies
