// TgIoSensorConfig::Coordinate: get and set by kind, the failing setter, the target-side angles.
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include "DefTestSupport.h"

using namespace TgIoTest;
using TgIoSensorConfig::Coordinate;

namespace {
// Write-name prefixes indexed by coordinate kind 1 to 3, where 1 is the sensor coordinate, 2 the
// rigid one and 3 the pose one; entry 0 is never used, and each expected write name is a prefix
// plus a field suffix.
const char* const kPrefixes[] = {"", "ZykSensorConfig_SetSensorCoord", "ZykSensorConfig_SetSensorRigidCoord",
                                 "ZykSensorConfig_SetSensorPoseCoord"};
}

class TgIo_Coordinate : public EngineTest {};

TEST_F(TgIo_Coordinate, NewStructureReadsModeOneAndZeros) {
  Coordinate c;
  // A fresh coordinate reads mode 1 while the checked origin and angle read 0; origins carry
  // millimetres and angles degrees.
  EXPECT_EQ(c.mode.Get(), 1);
  EXPECT_EQ(c.OriginX.Get(), 0);
  EXPECT_EQ(c.AngleZ.Get(), 0);
  EXPECT_EQ(OptionValues(c.mode), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(c.OriginX.Units(), "mm");
  EXPECT_EQ(c.AngleX.Units(), "deg");
  EXPECT_TRUE(c.OriginX.VisibilityEnabled());
}

// For each kind 1 to 3, Set writes the three origins, then angles A, B and C, then the mode, all
// under that kind's prefix.
TEST_F(TgIo_Coordinate, SetWritesTheSevenValuesOfItsKindInOrder) {
  for (int kind = 1; kind <= 3; ++kind) {
    Coordinate c;
    c.OriginX = 1;
    c.OriginY = 2;
    c.OriginZ = 3;
    c.AngleX = 4;
    c.AngleY = 5;
    c.AngleZ = 6;
    c.mode = 4;
    ZykTopoTest::EngineJournal journal;
    c.SetParamAttrs(config(), 7, kind);
    std::vector<std::string> want;
    for (const char* f : {"X", "Y", "Z", "A", "B", "C", "Mode"}) want.push_back(std::string(kPrefixes[kind]) + f);
    EXPECT_EQ(WriteNames(journal), want) << kind;
    // The journal records the value and then the sensor index, so OriginX 1 for sensor 7 appears
    // as {1, 7}.
    EXPECT_EQ(journal.Writes()[0].args, (std::vector<double>{1, 7})) << "(config, value, index)";
    // A fresh structure read back by the same kind and index gets the written values, so get and
    // set use the same engine fields.
    Coordinate back;
    back.GetParamAttrs(config(), 7, kind);
    EXPECT_EQ(back.OriginZ.Get(), 3);
    EXPECT_EQ(back.AngleZ.Get(), 6);
    EXPECT_EQ(back.mode.Get(), 4);
  }
}

// Kinds 0 and 4 lie outside 1 to 3, so neither Set nor Get calls the engine and the structure
// keeps OriginX 5.
TEST_F(TgIo_Coordinate, OtherKindsTouchNothing) {
  Coordinate c;
  c.OriginX = 5;
  ZykSensorConfig* sc = config();
  for (int kind : {0, 4}) {
    ZykTopoTest::EngineJournal journal;
    c.SetParamAttrs(sc, 0, kind);
    c.GetParamAttrs(sc, 0, kind);
    EXPECT_TRUE(journal.Calls().empty()) << kind;
    EXPECT_EQ(c.OriginX.Get(), 5);
  }
}

// The first rigid X write fails with -997, so Set throws that status and writes nothing after it.
TEST_F(TgIo_Coordinate, FailingWriteStopsTheKindWithTheEnginesStatus) {
  Coordinate c;
  c.OriginX = 1;
  ZykTopoTest::EngineJournal journal;
  journal.FailCall("ZykSensorConfig_SetSensorRigidCoordX", 1, -997);
  EXPECT_TL_THROW(c.SetParamAttrs(config(), 0, 2), -997, "");
  EXPECT_EQ(WriteNames(journal), (std::vector<std::string>{"ZykSensorConfig_SetSensorRigidCoordX"}));
  journal.Clear();
  // An injected failure that carries status 0 still throws, with status 0 and this setter as
  // origin; X to B are the five writes made.
  journal.FailCall("ZykSensorConfig_SetSensorRigidCoordB", 1, 0);
  const auto error = Tl::Testing::CatchTlException([&] { c.SetParamAttrs(config(), 0, 2); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), 0);
  EXPECT_EQ(error->Origin(), "TgIoSensorConfig::Coordinate::SetParamAttrs");
  EXPECT_EQ(WriteNames(journal).size(), 5u) << "X to B; C and the mode are not written";
}

// With the body turned and side 1, the tilt and direction come from composing the two rotations,
// AngleZ keeps 10, and rigid A and B are written once each for sensor 2.
TEST_F(TgIo_Coordinate, TargetSideAnglesFollowTheBodyAndTheSide) {
  // Body turned 90 degrees about Z (standard angles: direction 90); side 1 is tilt 45, direction 180.
  ASSERT_EQ(ZykSensorConfig_SetCalibBodyCoord(config(), BodyCoordRecord{0, 0, 0, 0, 90, 0, 0, 0}), zOK);
  Coordinate c;
  c.mode = 0;
  c.AngleZ = 10;
  ZykTopoTest::EngineJournal journal;
  c.UpdateTargetSideAngles(config(), 2, 1);
  // Rz(90) * [Rz(180) Ry(45) Rz(10)] = Rz(270) Ry(45) Rz(10): tilt 45, direction -90.
  EXPECT_NEAR(c.AngleX.Get(), 45, 1e-9);
  EXPECT_NEAR(c.AngleY.Get(), -90, 1e-9);
  EXPECT_EQ(c.AngleZ.Get(), 10);
  const auto a = CallsTo(journal, "ZykSensorConfig_SetSensorRigidCoordA");
  const auto b = CallsTo(journal, "ZykSensorConfig_SetSensorRigidCoordB");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].args[1], 2) << "sensor index";
  // The engine now holds the 45-degree tilt as sensor 2's rigid A.
  EXPECT_NEAR(ZykSensorConfig_SensorRigidCoordA(config(), 2), 45, 1e-9);
}

// Tilt and direction for sides 1 to 12 with an unturned body; the direction is compared in
// absolute value, so 180 and -180 both pass.
TEST_F(TgIo_Coordinate, TargetSideTableForEverySide) {
  const double want[12][2] = {{45, 180}, {45, 0}, {135, 0}, {135, 180}, {20, 180}, {20, 0},
                              {160, 180}, {160, 0}, {70, 180}, {110, 180}, {70, 0}, {110, 0}};
  for (int side = 1; side <= 12; ++side) {
    Coordinate c;
    c.mode = 0;
    c.UpdateTargetSideAngles(config(), 0, side);
    EXPECT_NEAR(c.AngleX.Get(), want[side - 1][0], 1e-9) << side;
    EXPECT_NEAR(std::abs(c.AngleY.Get()), want[side - 1][1], 1e-9) << side;
  }
  Coordinate beyond;
  beyond.mode = 0;
  beyond.AngleX = 7;
  // Side 13 has no table row, so the tilt set to 7 is replaced by 0.
  beyond.UpdateTargetSideAngles(config(), 0, 13);
  EXPECT_EQ(beyond.AngleX.Get(), 0) << "the zero coordinate's tilt";
}

// Side 0 and, after calibration, side 1 both leave the angles at 3 and 4 and make no engine
// writes.
TEST_F(TgIo_Coordinate, CustomizedSideOrCalibratedConfigurationLeavesTheAngles) {
  Coordinate c;
  c.AngleX = 3;
  c.AngleY = 4;
  ZykTopoTest::EngineJournal journal;
  c.UpdateTargetSideAngles(config(), 0, 0);
  ZykTopoTest::SetCalibration(element(), 1, "today");
  c.UpdateTargetSideAngles(config(), 0, 1);
  EXPECT_EQ(c.AngleX.Get(), 3);
  EXPECT_EQ(c.AngleY.Get(), 4);
  EXPECT_TRUE(journal.Writes().empty());
}

// With the rigid A edit flag off, side 3 still sets the AngleX parameter to 135, but only B is
// sent to the engine.
TEST_F(TgIo_Coordinate, NotEditableRigidAngleChangesOnlyTheParameter) {
  ZykTopoTest::SetEditable(element(), "ZykSensorConfig_EditRigidCoordA", 0);
  Coordinate c;
  c.mode = 0;
  ZykTopoTest::EngineJournal journal;
  c.UpdateTargetSideAngles(config(), 0, 3);
  EXPECT_NEAR(c.AngleX.Get(), 135, 1e-9);
  EXPECT_TRUE(CallsTo(journal, "ZykSensorConfig_SetSensorRigidCoordA").empty());
  EXPECT_EQ(CallsTo(journal, "ZykSensorConfig_SetSensorRigidCoordB").size(), 1u);
}
