// The sensor specification: defaults, visibility by type code, the scan rate, the write order.
#include <variant>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoSensorConfig::SensorSpecification;

class TgIo_Specification : public EngineTest {};

// The default colour 0xFFFF0000 is the first option, "Red"; group value 0 shows as "1", and the
// group has six options from -1 to 4.
TEST_F(TgIo_Specification, NewStructure) {
  SensorSpecification s;
  EXPECT_EQ(s.color.Get(), 0xFFFF0000u);
  EXPECT_EQ(OptionTexts(s.color).front(), "Red");
  EXPECT_EQ(OptionValues(s.color).size(), 15u);
  EXPECT_EQ(s.DimensionX.Get(), 3.5);
  EXPECT_FALSE(s.fixedOnRobot.Get());
  EXPECT_EQ(OptionValues(s.sensorGroup), (std::vector<int64_t>{-1, 0, 1, 2, 3, 4}));
  EXPECT_EQ(OptionTexts(s.sensorGroup)[1], "1");
  EXPECT_EQ(OptionValues(s.surfaceIndex).size(), 13u);
  // A floating enumeration without options: the host offers no list and keeps fractions.
  EXPECT_EQ(s.scanRate.GetKind(), Tl::Params::ParamsBase::Kind::Enum);
  EXPECT_TRUE(s.scanRate.Options().empty());
  EXPECT_EQ(s.scanRate.Get(), 0.0);
  EXPECT_EQ(s.scanRate.Units(), "Hz");
  // A fractional value survives, stored as a double in the variant.
  s.scanRate.SetVariant(Tl::Params::Variant(2500.25));
  EXPECT_EQ(s.scanRate.Get(), 2500.25);
  EXPECT_TRUE(std::holds_alternative<double>(s.scanRate.GetVariant()));
}

// One object is reused while slot 2's model changes; type 5001 alone shows the scan rate, 3022,
// 5001 and 7033 show X resolution and Z range, only 3022 and 7033 show the Y pair, and colour and
// DimensionZ always show.
TEST_F(TgIo_Specification, VisibilityFollowsTheTypeCodeOncePerChange) {
  struct Case {
    int model; // catalogue model whose type code is asked for
    int type;
    bool scanRate, xRes, yRes;
  } cases[] = {{22, 3022, false, true, true}, {1, 5001, true, true, false}, {46, 1, false, false, false},
               {33, 7033, false, true, true}};
  SensorSpecification s;
  for (const Case& c : cases) {
    ASSERT_EQ(ZykSensorConfig_SetSensorMode(config(), 2, c.model), zOK);
    ASSERT_EQ(ZykSensorConfig_SensorType(config(), 2), c.type);
    s.UpdateParamAttrs(config(), 2);
    EXPECT_EQ(!Hidden(s.scanRate), c.scanRate) << c.type;
    EXPECT_EQ(!Hidden(s.xResolution), c.xRes) << c.type;
    EXPECT_EQ(!Hidden(s.zRange), c.xRes) << c.type;
    EXPECT_EQ(!Hidden(s.yResolution), c.yRes) << c.type;
    EXPECT_EQ(!Hidden(s.yRangeMax), c.yRes) << c.type;
    EXPECT_FALSE(Hidden(s.color));
    EXPECT_FALSE(Hidden(s.DimensionZ));
  }
}

// The first Update reads slot 0's values; a second Update with the same type keeps the edited 99,
// and Get leaves the scan rate alone.
TEST_F(TgIo_Specification, UnchangedTypeKeepsTheUsersEdits) {
  SensorSpecification s;
  s.UpdateParamAttrs(config(), 0); // model 1: type 5001, values read
  EXPECT_EQ(s.xRangeMax.Get(), ZykSensorConfig_SensorXRangeMax(config(), 0));
  s.xRangeMax = 99;
  s.scanRate = 200.0;
  s.UpdateParamAttrs(config(), 0);
  EXPECT_EQ(s.xRangeMax.Get(), 99);
  s.GetParamAttrs(config(), 0);
  EXPECT_EQ(s.scanRate.Get(), 200.0) << "the scan rate is never read back";
}

// Type 0 changes no visibility and reads no values, so the constructed visible state remains.
TEST_F(TgIo_Specification, TypeZeroAppliesNoUpdateRows) {
  SensorSpecification s;
  ZykTopoTest::EngineJournal journal;
  s.UpdateParamAttrs(config(), 5); // an unused slot: type 0
  EXPECT_FALSE(Hidden(s.scanRate));
  EXPECT_FALSE(Hidden(s.yResolution));
  EXPECT_TRUE(journal.Names("ZykSensorConfig_SensorXRangeMax").empty()) << "no values are read either";
}

// The series-number flag hides the ID, the flag for the option parameters hides group and surface
// index, and fixedOnRobot shows only once robot control is 1.
TEST_F(TgIo_Specification, GetVisibilityByTheEnginesFlags) {
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_SensorSeriesNumberEditable", 0);
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditUseQorvParameters", 0);
  SensorSpecification s;
  s.GetParamAttrs(config(), 0);
  EXPECT_TRUE(Hidden(s.sensorID));
  EXPECT_TRUE(Hidden(s.sensorGroup));
  EXPECT_TRUE(Hidden(s.surfaceIndex));
  EXPECT_TRUE(Hidden(s.fixedOnRobot)) << "robot control is off";
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_UseRobotControl", 1);
  s.GetParamAttrs(config(), 0);
  EXPECT_FALSE(Hidden(s.fixedOnRobot));
}

// Set writes all seventeen members in this fixed order, whatever is shown.
TEST_F(TgIo_Specification, SetWritesEveryMemberInOrder) {
  SensorSpecification s;
  s.scanRate = 120.0;
  s.sensorGroup = 2;
  ZykTopoTest::EngineJournal journal;
  s.SetParamAttrs(config(), 6);
  const std::vector<std::string> want = {
      "ZykSensorConfig_SetSensorSeriesNumber", "ZykSensorConfig_SetSensorColor", "ZykSensorConfig_SetSensorScanRate",
      "ZykSensorConfig_SetSensorXResolution", "ZykSensorConfig_SetSensorYResolution", "ZykSensorConfig_SetSensorXRangeMin",
      "ZykSensorConfig_SetSensorXRangeMax", "ZykSensorConfig_SetSensorYRangeMin", "ZykSensorConfig_SetSensorYRangeMax",
      "ZykSensorConfig_SetSensorZRange", "ZykSensorConfig_SetSensorClearanceDistance", "ZykSensorConfig_SetSensorSizeX",
      "ZykSensorConfig_SetSensorSizeY", "ZykSensorConfig_SetSensorSizeZ", "ZykSensorConfig_SetSensorGroup",
      "ZykSensorConfig_SetBodyFaceIndex", "ZykSensorConfig_SetSensorFixedOnRobot"};
  EXPECT_EQ(WriteNames(journal), want);
  // Argument order differs by call: the scan rate takes the index then the value, while the colour
  // takes the value then the index.
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorScanRate")[0].args, (std::vector<double>{6, 120.0}));
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorColor")[0].args, (std::vector<double>{0xFFFF0000u, 6}));
  EXPECT_EQ(ZykTopoTest::SensorExtrasOf(element(), 6).scanRate, 120.0);
}

// A failing colour write ends Set, so only the series number and the colour are attempted, and the
// error names the specification setter.
TEST_F(TgIo_Specification, FailingColourLeavesOnlyTheIdWritten) {
  SensorSpecification s;
  ZykTopoTest::EngineJournal journal;
  journal.FailCall("ZykSensorConfig_SetSensorColor", 1, -997);
  const auto error = Tl::Testing::CatchTlException([&] { s.SetParamAttrs(config(), 0); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Origin(), "TgIoSensorConfig::SensorSpecification::SetParamAttrs");
  EXPECT_EQ(WriteNames(journal),
            (std::vector<std::string>{"ZykSensorConfig_SetSensorSeriesNumber", "ZykSensorConfig_SetSensorColor"}));
}
