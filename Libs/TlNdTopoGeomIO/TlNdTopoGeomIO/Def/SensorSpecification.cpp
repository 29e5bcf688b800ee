// TgIoSensorConfig::SensorSpecification: a sensor's technical data; which members show follows the
// engine's sensor type code.
#include "SensorConfig.h"
#include <Tl/Exception.h>
#include "TgIoSupport.h"

namespace TgIoSensorConfig {
namespace {

// One entry of the color menu: `value` is the number the color member holds and the engine
// receives, `text` the label passed through NdText.
struct ColorOption {
  unsigned value;
  const char* text;
};
// Fifteen colors, added to the color menu by the constructor in the order written here.
constexpr ColorOption kColors[] = {
    {0xFFFF0000u, "Red"},    {0xFF00FF00u, "Lime"},    {0xFFFFC0CBu, "Pink"},   {0xFF0000FFu, "Blue"},
    {0xFFFFFF00u, "Yellow"}, {0xFF800080u, "Purple"},  {0xFF008000u, "Green"},  {0xFF008080u, "Teal"},
    {0xFFEE82EEu, "Violet"}, {0xFFDA70D6u, "Orchid"},  {0xFFF4A460u, "Sandy Brown"},
    {0xFFC71585u, "Medium Violet Red"}, {0xFFFFA500u, "Orange"}, {0xFF40E0D0u, "Turquoise"},
    {0xFF2E8B57u, "See Green"},
};

// Thirteen labels indexed by surface code 0 to 12; the constructor's loop bound must stay at the
// last index of this array, or it reads past its end.
constexpr const char* kSideNames[] = {"Customized",  "Left + Top",   "Top + Right",   "Right + Bottom", "Bottom + Left",
                                  "Top / Left",  "Top / Right",  "Bottom / Left", "Bottom / Right", "Left / Top",
                                  "Left / Bottom", "Right / Top", "Right / Bottom"};

} // namespace

// Registers all seventeen members with visibility enabled (Register's default), so the Show calls
// in the other methods can hide them, then attaches units and the three option menus.
SensorSpecification::SensorSpecification() {
  TgIo::Register(*this, sensorID, "sensorID", "Sensor ID");
  TgIo::Register(*this, color, "color", "Color");
  TgIo::Register(*this, scanRate, "scanRate", "Scan Rate");
  TgIo::Register(*this, sensorGroup, "sensorGroup", "Sensor Group");
  TgIo::Register(*this, surfaceIndex, "surfaceIndex", "Target Sides");
  TgIo::Register(*this, fixedOnRobot, "fixedOnRobot", "Fix On Robot");
  TgIo::Register(*this, xResolution, "xResolution", "X Resolution");
  TgIo::Register(*this, yResolution, "yResolution", "Y Resolution");
  TgIo::Register(*this, xRangeMin, "xRangeMin", "X Range Minimum");
  TgIo::Register(*this, xRangeMax, "xRangeMax", "X Range Maximum");
  TgIo::Register(*this, yRangeMin, "yRangeMin", "Y Range Minimum");
  TgIo::Register(*this, yRangeMax, "yRangeMax", "Y Range Maximum");
  TgIo::Register(*this, zRange, "zRange", "Z Range");
  TgIo::Register(*this, clearanceDistance, "clearanceDistance", "Clearance Distance");
  TgIo::Register(*this, DimensionX, "DimensionX", "Dimension X");
  TgIo::Register(*this, DimensionY, "DimensionY", "Dimension Y");
  TgIo::Register(*this, DimensionZ, "DimensionZ", "Dimension Z");
  TgIo::SetUnits(scanRate, "Hz");
  // Eleven lengths in millimetres; the scan rate alone is in hertz.
  for (auto* member : {&xResolution, &yResolution, &xRangeMin, &xRangeMax, &yRangeMin, &yRangeMax, &zRange,
                       &clearanceDistance, &DimensionX, &DimensionY, &DimensionZ})
    TgIo::SetUnits(*member, "mm");
  for (const ColorOption& c : kColors) color.AddOption(c.value, Nd::Tools::NdText(c.text));
  // -1 is the customized choice; groups 0 to 4 follow, each labelled one higher, so code 0 reads
  // "1" and code 4 reads "5".
  sensorGroup.AddOption(-1, Nd::Tools::NdText("Customized"));
  for (int g = 0; g <= 4; ++g) sensorGroup.AddOption(g, Nd::Tools::NdText(std::to_string(g + 1).c_str()));
  for (int s = 0; s <= 12; ++s) surfaceIndex.AddOption(s, Nd::Tools::NdText(kSideNames[s]));
}

// Sets the visibility that depends on the configuration as a whole (queried without an index),
// then reads the indexed sensor's values; the members that depend on the sensor type are left to
// UpdateParamAttrs.
void SensorSpecification::GetParamAttrs(ZykSensorConfig* config, int index) {
  TgIo::Show(sensorID, ZykSensorConfig_SensorSeriesNumberEditable(config) != 0);
  // The group and the target sides share this one switch: both show or both hide.
  const bool qorv = ZykSensorConfig_EditUseQorvParameters(config) != 0;
  TgIo::Show(sensorGroup, qorv);
  TgIo::Show(surfaceIndex, qorv);
  TgIo::Show(fixedOnRobot, ZykSensorConfig_UseRobotControl(config) != 0);
  GetParamValues(config, index);
}

// Copies one sensor's data into the members; fixedOnRobot turns the engine's integer into a flag,
// any nonzero value being true.
void SensorSpecification::GetParamValues(ZykSensorConfig* config, int index) {
  // The scan rate is never read back: it keeps what the parameters hold.
  sensorID = ZykSensorConfig_SensorSeriesNumber(config, index);
  color = ZykSensorConfig_SensorColor(config, index);
  sensorGroup = ZykSensorConfig_SensorGroup(config, index);
  surfaceIndex = ZykSensorConfig_BodyFaceIndex(config, index);
  fixedOnRobot = ZykSensorConfig_SensorFixedOnRobot(config, index) != 0;
  xResolution = ZykSensorConfig_SensorXResolution(config, index);
  yResolution = ZykSensorConfig_SensorYResolution(config, index);
  xRangeMin = ZykSensorConfig_SensorXRangeMin(config, index);
  xRangeMax = ZykSensorConfig_SensorXRangeMax(config, index);
  yRangeMin = ZykSensorConfig_SensorYRangeMin(config, index);
  yRangeMax = ZykSensorConfig_SensorYRangeMax(config, index);
  zRange = ZykSensorConfig_SensorZRange(config, index);
  clearanceDistance = ZykSensorConfig_SensorClearanceDistance(config, index);
  // Read as one vector here but written back one axis at a time by SetParamAttrs.
  const ZykVector3d dimension = ZykSensorConfig_SensorDimension(config, index);
  DimensionX = dimension.X;
  DimensionY = dimension.Y;
  DimensionZ = dimension.Z;
}

// Writes every member, the scan rate included, to sensor `index` in this order; each call goes
// through TL_CHECK with the same origin, so a reported failure names this method rather than the
// engine setter.
void SensorSpecification::SetParamAttrs(ZykSensorConfig* config, int index) {
  constexpr const char* origin = "TgIoSensorConfig::SensorSpecification::SetParamAttrs";
  TL_CHECK(ZykSensorConfig_SetSensorSeriesNumber(config, sensorID, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorColor(config, color, index), origin);
  // The scan rate setter takes the index before the value, unlike the setters around it.
  TL_CHECK(ZykSensorConfig_SetSensorScanRate(config, index, scanRate), origin);
  TL_CHECK(ZykSensorConfig_SetSensorXResolution(config, xResolution, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorYResolution(config, yResolution, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorXRangeMin(config, xRangeMin, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorXRangeMax(config, xRangeMax, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorYRangeMin(config, yRangeMin, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorYRangeMax(config, yRangeMax, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorZRange(config, zRange, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorClearanceDistance(config, clearanceDistance, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorSizeX(config, DimensionX, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorSizeY(config, DimensionY, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorSizeZ(config, DimensionZ, index), origin);
  TL_CHECK(ZykSensorConfig_SetSensorGroup(config, sensorGroup, index), origin);
  TL_CHECK(ZykSensorConfig_SetBodyFaceIndex(config, surfaceIndex, index), origin);
  // The flag goes back to the engine as 1 or 0.
  TL_CHECK(ZykSensorConfig_SetSensorFixedOnRobot(config, fixedOnRobot ? 1 : 0, index), origin);
}

// Recomputes the type-dependent visibility only when the sensor's type code differs from the last
// one seen; an unchanged code returns at once, so the values are not re-read either.
void SensorSpecification::UpdateParamAttrs(ZykSensorConfig* config, int index) {
  const int type = ZykSensorConfig_SensorType(config, index);
  if (type == lastTypeCode_) return;
  lastTypeCode_ = type;
  // Worked cases: a rigid type other than 1 shows all X, Y and Z members and hides the scan rate;
  // a non-rigid type other than 1 shows the scan rate and the X and Z members and hides the three
  // Y members; type 1 hides all eight.
  const bool rigid = IsRigidType(type);
  const bool effector = type == 1;
  TgIo::Show(scanRate, !(rigid || effector));
  for (auto* member : {&xResolution, &xRangeMin, &xRangeMax, &zRange}) TgIo::Show(*member, !effector);
  for (auto* member : {&yResolution, &yRangeMin, &yRangeMax}) TgIo::Show(*member, rigid && !effector);
  // A change of type also re-reads every value of the sensor.
  GetParamValues(config, index);
}

} // namespace TgIoSensorConfig
