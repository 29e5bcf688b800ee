// TgIoCalibrationBodies::CalibBodiesParams: the body selection. It offers the body types the engine
// allows, shows and writes only the selected body, its placement and (for the block bodies) the CMM
// correction files, and hands the one-shot "Recreate Model" request to the engine.
#include "CalibrationBodies.h"
#include <algorithm>
#include <Tl/Exception.h>
#include "CalibrationBodiesBinding.h"
#include "TgIoSupport.h"

namespace TgIoCalibrationBodies {

void ThrowStatus(zStatus status, const char* origin) { TL_THROW(status, origin); }

namespace {

constexpr const char* kSetOrigin = "TgIoCalibrationBodies::CalibBodiesParams::SetParamAttrs";

struct BodyEntry {
  int id;
  const char* key;
  const char* label;
  Tl::Params::ParamsBase& (*member)(CalibBodiesParams&);
  void (*get)(CalibBodiesParams&, ZykElement*);
  void (*set)(CalibBodiesParams&, ZykElement*);
};

#define TGIO_BODY_ENTRY(id, Type, name, label)                                                          \
  BodyEntry{id, #name, label, [](CalibBodiesParams& p) -> Tl::Params::ParamsBase& { return p.name; },  \
            [](CalibBodiesParams& p, ZykElement* e) { p.name.GetParamAttrs(e); },                      \
            [](CalibBodiesParams& p, ZykElement* e) { p.name.SetParamAttrs(e); }},
constexpr BodyEntry kBodies[] = {TGIO_CALIBRATION_BODIES(TGIO_BODY_ENTRY)};
#undef TGIO_BODY_ENTRY

const BodyEntry& Body(int id) {
  for (const BodyEntry& b : kBodies)
    if (b.id == id) return b;
  ThrowStatus(zERROR_PARAMETER, "TgIoCalibrationBodies::CalibBodiesParams");
}

// Body ids in display order, and in the order the engine is read and written.
constexpr int kDisplayOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 26, 17, 18, 20, 21, 22, 23, 24, 27, 28, 29};
constexpr int kEngineOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 26, 18, 17, 20, 21, 22, 23, 24, 27, 28, 29};

// The selection's options in their order. 15 and 16 have no structure; 19 and 23 are never offered.
constexpr int kOptionOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                14, 25, 26, 15, 16, 17, 18, 20, 21, 22, 24, 27, 28, 29};
// Texts of the options without a structure; every other option shows its body's label.
constexpr Binding::OptionText kOtherTypes[] = {{0, "Not Used"}, {15, "Roughness Standard"}, {16, "Grid Ball"}};

const char* TypeText(int id) {
  for (const Binding::OptionText& type : kOtherTypes)
    if (type.value == id) return Nd::Tools::NdText(type.text);
  return Nd::Tools::NdText(Body(id).label);
}

// Block bodies corrected by a CMM file.
constexpr int kCmmFileTypes[] = {11, 13, 17, 24};

} // namespace

CalibBodiesParams::CalibBodiesParams() {
  TgIo::Register(*this, calibIndex, "calibIndex", "Alignment Target", false);
  for (int id : kDisplayOrder) {
    const BodyEntry& body = Body(id);
    TgIo::Register(*this, body.member(*this), body.key, body.label);
  }
  TgIo::Register(*this, cmmFile, "cmmFile", "CMM Correction File");
  TgIo::Register(*this, doUpdate, "doUpdate", "Recreate Model");
  doUpdate.SetOneShot(true); // handed to the engine once, then back to false
  TgIo::Register(*this, bodyCoord, "bodyCoord", "Object Coordinate");
  doUpdate = false;
  // The drawing plane is offered only once the engine allows it.
  for (int id : kOptionOrder)
    if (id != 28) calibIndex.AddOption(id, TypeText(id));
  UpdateParamAttrs();
}

void CalibBodiesParams::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  if (gp == nullptr) return;
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  const unsigned offered = ZykGlobalParams_CalibrationBodyTypeEditable(gp) | ZykGlobalParams_BaseCalibType(gp);
  calibIndex.ClearOptions();
  for (int id : kOptionOrder)
    if (id == 0 || (offered >> (id - 1) & 1u) != 0) calibIndex.AddOption(id, TypeText(id));
  for (int id : kEngineOrder) Body(id).get(*this, element);
  calibIndex = ZykGlobalParams_CalibrationBodyType(gp);
  cmmFile.GetParamAttrs(element);
  if (config != nullptr) bodyCoord.GetParamAttrs(ZykSensorConfig_CalibBodyCoord(config));
}

void CalibBodiesParams::SetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = Binding::ParamsForSet(element, kSetOrigin);
  if (ZykGlobalParams_StartProcessing(gp) != 0) return;
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  const bool writeCoordinate = TgIo::Shown(bodyCoord);
  // Refused before anything is written rather than half way.
  if (writeCoordinate && config == nullptr) ThrowStatus(zFAIL, kSetOrigin);
  for (int id : kEngineOrder) {
    const BodyEntry& body = Body(id);
    if (TgIo::Shown(body.member(*this))) body.set(*this, element);
  }
  ZykGlobalParams_SetCalibrationBodyType(gp, calibIndex, ZykGlobalParams_CalibrationBodyTypeEditable(gp));
  if (writeCoordinate) {
    BodyCoordRecord record{};
    bodyCoord.SetParamAttrs(record);
    const zStatus status = ZykSensorConfig_SetCalibBodyCoord(config, record);
    if (status != zOK) ThrowStatus(status, kSetOrigin);
  }
  const zStatus status = ZykElement_CheckUsedObject(element, doUpdate ? 1 : 0, -1);
  if (status != zOK) ThrowStatus(status, kSetOrigin);
  doUpdate = false;
}

void CalibBodiesParams::UpdateParamAttrs() {
  const int selected = calibIndex;
  for (int id : kEngineOrder) TgIo::Show(Body(id).member(*this), id == selected);
  TgIo::Show(cmmFile, std::ranges::find(kCmmFileTypes, selected) != std::end(kCmmFileTypes));
  bodyCoord.UpdateParamAttrs();
  if (TgIo::Shown(sphere)) sphere.UpdateParamAttrs();
  // The square bar's markers follow a new marker kind at once, with the engine's last editability answer.
  if (TgIo::Shown(cube)) cube.UpdateParamAttrs();
}

} // namespace TgIoCalibrationBodies
