// TgIoSensorConfig::SensorParam: one sensor of the configuration, its model and sub-structures.
#include "SensorConfig.h"
#include <cstdio>
#include "TgIoSupport.h"

namespace TgIoSensorConfig {
namespace {

// Sensor model ids by the supported-type bit that offers them, in the order they are listed.
struct ModelGroup {
  // A group's models are offered when supportedTypes & bit is nonzero.
  int bit;
  std::vector<int> ids;
};

const std::vector<ModelGroup>& ModelGroups() {
  // Ids are listed in this order, not sorted; for example, 26 comes between 15 and 16. The vector
  // is static, so it is built on the first call only.
  static const std::vector<ModelGroup> groups = {
      {0x08, {46}},
      {0x01, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 26, 16, 17, 18, 30, 31, 19, 28, 20, 29, 27,
              41, 42, 44, 43, 45, 36, 37, 38, 39, 40, 21}},
      {0x02, {22, 23, 24, 32}},
      {0x04, {33, 34, 35}},
      {0x10, {47, 48, 49, 50}},
      {0x20, {51, 52}},
      {0x40, {53, 54, 55, 56}},
  };
  return groups;
}

// Ids 0 and 46 have names of their own. Any other id is formatted with two-digit zero padding, so
// 5 becomes "Orlet 05".
std::string ModelText(int id) {
  if (id == 0) return Nd::Tools::NdText("Not Used");
  if (id == 46) return Nd::Tools::NdText("End Effector");
  char text[16];
  std::snprintf(text, sizeof text, "Orlet %02d", id);
  return Nd::Tools::NdText(text);
}

} // namespace

// Until GetParamAttrs runs, every model of every group is offered, whatever types are supported.
SensorParam::SensorParam() {
  TgIo::Register(*this, SensorMode, "SensorMode", "Sensor Model");
  TgIo::Register(*this, specification, "specification", "Specification");
  TgIo::Register(*this, affineCoord, "affineCoord", "Affine Coordinate");
  TgIo::Register(*this, rigidCoord, "rigidCoord", "Rigid Coordinate");
  TgIo::Register(*this, poseCoord, "poseCoord", "Pose Coordinate");
  TgIo::Register(*this, axis, "axis", "Sensor Axis");
  // inputStream is added with AddMember and given its own visibility. SetParamAttrs tests that
  // visibility before writing it.
  AddMember(inputStream, "inputStream", "Input Correction");
  inputStream.EnableVisibility();
  SensorMode.AddOption(0, ModelText(0));
  for (const ModelGroup& g : ModelGroups())
    for (int id : g.ids) SensorMode.AddOption(id, ModelText(id));
}

void SensorParam::GetParamAttrs(ZykSensorConfig* config, int index, int supportedTypes) {
  // The model is read before its options are rebuilt below.
  SensorMode = ZykSensorConfig_SensorMode(config, index);
  TgIo::Show(SensorMode, ZykSensorConfig_EditSensorType(config) != 0);
  inputStream.GetParamAttrs(config, index);
  affineCoord.GetParamAttrs(config, index, 1);
  rigidCoord.GetParamAttrs(config, index, 2);
  poseCoord.GetParamAttrs(config, index, 3);
  TgIo::Show(poseCoord, ZykSensorConfig_EditPoseCoordX(config) != 0);
  TgIo::Show(axis, ZykSensorConfig_SensorAxisUsedEditable(config) != 0);
  // Axis values are read only while the axis group is shown.
  if (TgIo::Shown(axis)) axis.GetParamAttrs(config, index);
  // The options are rebuilt from "Not Used" plus each group whose bit is set. For example,
  // supportedTypes 0x06 offers 0, then 22, 23, 24, 32, 33, 34 and 35.
  SensorMode.ClearOptions();
  SensorMode.AddOption(0, ModelText(0));
  for (const ModelGroup& g : ModelGroups())
    if ((supportedTypes & g.bit) != 0)
      for (int id : g.ids) SensorMode.AddOption(id, ModelText(id));
  TgIo::Show(specification, ZykSensorConfig_SensorPropertyEditable(config) != 0);
  if (TgIo::Shown(specification)) specification.GetParamAttrs(config, index);
}

void SensorParam::SetParamAttrs(ZykSensorConfig* config, int index) {
  // The model is written only where the engine allows editing the type.
  if (ZykSensorConfig_EditSensorType(config) != 0) ZykSensorConfig_SetSensorMode(config, index, SensorMode);
  if (TgIo::Shown(specification)) specification.SetParamAttrs(config, index);
  if (TgIo::Shown(axis)) axis.SetParamAttrs(config, index);
  // The type is read after the model may have been written. Type 3005 has thousands 3, so it is
  // rigid.
  const bool rigid = IsRigidType(ZykSensorConfig_SensorType(config, index));
  TgIo::Show(affineCoord, !rigid);
  TgIo::Show(rigidCoord, rigid);
  // Affine and rigid coordinates are written even while hidden. Only pose and input correction are
  // gated by visibility.
  affineCoord.SetParamAttrs(config, index, 1);
  // The target-side angles are recomputed before the rigid write below, so that write carries the
  // new AngleX and AngleY.
  if (TgIo::Shown(rigidCoord) && TgIo::Shown(specification.surfaceIndex))
    rigidCoord.UpdateTargetSideAngles(config, index, specification.surfaceIndex);
  rigidCoord.SetParamAttrs(config, index, 2);
  if (TgIo::Shown(poseCoord)) poseCoord.SetParamAttrs(config, index, 3);
  if (TgIo::Shown(inputStream)) inputStream.SetParamAttrs(config, index);
}

void SensorParam::UpdateParamAttrs(ZykSensorConfig* config, int index) {
  // Unlike SetParamAttrs, this writes the model without asking whether the type is editable.
  ZykSensorConfig_SetSensorMode(config, index, SensorMode);
  const int type = ZykSensorConfig_SensorType(config, index);
  // Type 1 also counts as rigid here. IsRigidType alone gives 1 / 1000 = 0, which would not be
  // rigid.
  const bool rigid = IsRigidType(type) || type == 1;
  TgIo::Show(affineCoord, !rigid);
  TgIo::Show(rigidCoord, rigid);
  if (TgIo::Shown(specification)) specification.UpdateParamAttrs(config, index);
}

} // namespace TgIoSensorConfig
