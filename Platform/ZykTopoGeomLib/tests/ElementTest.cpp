// Element state: built-in trees, editability defaults, the model catalogue, limits and names.
#include <string>
#include <gtest/gtest.h>
#include <zApi/zArray.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>

using ZykTopoTest::ScopedElement;

TEST(ZykTopo_Element, BuiltInTreesPutTheirItemsAfterTheirCommands) {
  struct Case {
    int command;
    std::vector<int> itemsAfter;
    int outputMode;
  } cases[] = {{7052, {7052}, 0}, {7017, {7017}, 2}, {7016, {7016, 8532}, 0}, {7058, {7058, 12501}, 1}};
  for (const Case& c : cases) {
    ScopedElement e;
    ZykElementMapIO* map = ZykElement_ElementMapIO(e.get());
    EXPECT_EQ(zArrayList_Count(ZykElementMapIO_ElementMap(map)), 0u);
    ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), c.command), zOK);
    EXPECT_EQ(zArrayList_Count(ZykElementMapIO_ElementMap(map)), 2 * c.itemsAfter.size());
    for (int command : c.itemsAfter) {
      ZykElementItem* item = ZykElementMapIO_ItemAfterCommand(map, command, 0);
      ASSERT_NE(item, nullptr) << c.command << " after " << command;
      // The list holds the same items the lookup answers.
      bool listed = false;
      for (size_t i = 0; i < zArrayList_Count(ZykElementMapIO_ElementMap(map)); ++i)
        listed = listed || *static_cast<ZykElementItem**>(zArrayList_At(ZykElementMapIO_ElementMap(map), i)) == item;
      EXPECT_TRUE(listed);
      EXPECT_EQ(ZykElementMapIO_ItemAfterCommand(map, command, 1), nullptr);
    }
    EXPECT_EQ(ZykElementItem_Sensitivity2(ZykElementMapIO_ItemAfterCommand(map, c.command, 0)), c.outputMode);
    EXPECT_EQ(ZykElementMapIO_ItemAfterCommand(map, 8532 + 1, 0), nullptr);
  }
}

TEST(ZykTopo_Element, ItemValuesAreKeptPerItem) {
  ScopedElement e;
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7016), zOK);
  ZykElementMapIO* map = ZykElement_ElementMapIO(e.get());
  ZykElementItem* a = ZykElementMapIO_ItemAfterCommand(map, 7016, 0);
  ZykElementItem* b = ZykElementMapIO_ItemAfterCommand(map, 8532, 0);
  EXPECT_EQ(ZykElementItem_SetSensitivity3(a, 4), zOK);
  EXPECT_EQ(ZykElementItem_SetReferenceItemCount(b, 65535), zOK);
  EXPECT_EQ(ZykElementItem_Sensitivity3(a), 4);
  EXPECT_EQ(ZykElementItem_Sensitivity3(b), 0);
  EXPECT_EQ(ZykElementItem_ReferenceItemCount(b), 65535);
  EXPECT_EQ(ZykElementItem_SetSensitivity1(a, -3), zOK);
  EXPECT_EQ(ZykElementItem_Sensitivity1(a), -3);
}

TEST(ZykTopo_Element, UnknownCommandBuildsNothing) {
  ScopedElement e;
  EXPECT_EQ(ZykElement_CreateBuildInTree(e.get(), 7053), zERROR_PARAMETER);
  EXPECT_EQ(zArrayList_Count(ZykElementMapIO_ElementMap(ZykElement_ElementMapIO(e.get()))), 0u);
}

TEST(ZykTopo_Element, TreesSetTheirLimitsAndEditability) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp, 5), zOK);
  EXPECT_EQ(ZykSensorConfig_EditPoseCoordX(e.config()), 1);
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7058), zOK);
  EXPECT_EQ(ZykGlobalParams_SensorMaxCount(gp), 1);
  EXPECT_EQ(ZykGlobalParams_SensorCount(gp), 1) << "a count above the new maximum shrinks";
  EXPECT_EQ(ZykSensorConfig_EditPoseCoordX(e.config()), 0);
  EXPECT_EQ(ZykSensorConfig_DisplaySensorIndexEditable(e.config()), 0);
  EXPECT_EQ(ZykGlobalParams_InvertYEditable(gp), 0);
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7052), zOK);
  EXPECT_EQ(ZykGlobalParams_SensorMaxCount(gp), 16);
  EXPECT_EQ(ZykSensorConfig_AllowedAxes(e.config()), 0x3FFu);
  EXPECT_EQ(ZykSensorConfig_EditPoseCoordX(e.config()), 1);
  EXPECT_EQ(ZykSensorConfig_UseRobotControl(e.config()), 0);
  EXPECT_EQ(ZykGlobalParams_StartProcessingEditable(gp), 1);
}

TEST(ZykTopo_Element, ModelChangeLoadsTheCataloguesDefaults) {
  ScopedElement e;
  ZykSensorConfig* c = e.config();
  EXPECT_EQ(ZykSensorConfig_SensorMode(c, 0), 1);
  EXPECT_EQ(ZykSensorConfig_SensorType(c, 0), 5001);
  EXPECT_EQ(ZykSensorConfig_SensorType(c, 1), 0);
  ASSERT_EQ(ZykSensorConfig_SetSensorXResolution(c, 9.0, 2), zOK);
  ASSERT_EQ(ZykSensorConfig_SetSensorMode(c, 2, 33), zOK);
  EXPECT_EQ(ZykSensorConfig_SensorType(c, 2), 7033);
  EXPECT_EQ(ZykSensorConfig_SensorXResolution(c, 2), 0.1) << "the model's default replaced the edit";
  EXPECT_GT(ZykSensorConfig_SensorYRangeMax(c, 2), 0);
  // The same model again keeps the edited values.
  ASSERT_EQ(ZykSensorConfig_SetSensorXResolution(c, 9.0, 2), zOK);
  ASSERT_EQ(ZykSensorConfig_SetSensorMode(c, 2, 33), zOK);
  EXPECT_EQ(ZykSensorConfig_SensorXResolution(c, 2), 9.0);
  ASSERT_EQ(ZykSensorConfig_SetSensorMode(c, 3, 46), zOK);
  EXPECT_EQ(ZykSensorConfig_SensorType(c, 3), 1);
  for (int bad : {25, 57, -1}) {
    EXPECT_EQ(ZykSensorConfig_SetSensorMode(c, 2, bad), zERROR_PARAMETER) << bad;
    EXPECT_EQ(ZykSensorConfig_SensorMode(c, 2), 33);
  }
}

TEST(ZykTopo_Element, EveryCatalogueModelHasATypeCodeOfItsFamily) {
  ScopedElement e;
  ZykSensorConfig* c = e.config();
  struct Family {
    std::vector<int> ids;
    int thousands;
  } families[] = {{{1, 15, 26, 19, 21, 45, 36, 40}, 5}, {{22, 23, 24, 32}, 3}, {{33, 34, 35}, 7},
                  {{47, 50}, 2}, {{51, 52}, 4}, {{53, 56}, 6}};
  for (const Family& f : families)
    for (int id : f.ids) {
      ASSERT_EQ(ZykSensorConfig_SetSensorMode(c, 5, id), zOK) << id;
      EXPECT_EQ(ZykSensorConfig_SensorType(c, 5) / 1000, f.thousands) << id;
    }
}

TEST(ZykTopo_Element, IndexOutsideItsRangeIsRefused) {
  ScopedElement e;
  ZykSensorConfig* c = e.config();
  EXPECT_EQ(ZykSensorConfig_SetSensorCoordX(c, 1.0, 16), zERROR_RANGE);
  EXPECT_EQ(ZykSensorConfig_SetSensorCoordX(c, 1.0, -1), zERROR_RANGE);
  EXPECT_EQ(ZykSensorConfig_SensorCoordX(c, 16), 0.0);
  EXPECT_EQ(ZykSensorConfig_SetAxisUsed(c, 10, 1), zERROR_RANGE);
  EXPECT_EQ(ZykSensorConfig_SetFrameProfileCount(c, 33, 1), zERROR_RANGE);
  EXPECT_EQ(ZykSensorConfig_SetFrameProfileStartPosition(c, 0, 6, 1.0), zERROR_RANGE);
  EXPECT_EQ(ZykSensorConfig_SetSensorAxisStep(c, 15, 2.5), zOK);
  EXPECT_EQ(ZykSensorConfig_SensorAxisStep(c, 15), 2.5);
}

TEST(ZykTopo_Element, ValueChecksOfTheSetters) {
  ScopedElement e;
  ZykSensorConfig* c = e.config();
  struct Case {
    const char* what;
    zStatus status;
  } cases[] = {
      {"coordinate mode 6", ZykSensorConfig_SetSensorRigidCoordMode(c, 6, 0)},
      {"coordinate mode 5", ZykSensorConfig_SetSensorRigidCoordMode(c, 5, 0)},
      {"group -2", ZykSensorConfig_SetSensorGroup(c, -2, 0)},
      {"group 4", ZykSensorConfig_SetSensorGroup(c, 4, 0)},
      {"face 13", ZykSensorConfig_SetBodyFaceIndex(c, 13, 0)},
      {"camera mode 6", ZykSensorConfig_SetCameraMode(c, 0, 6)},
      {"body mode 14", ZykSensorConfig_SetCalibBodyCoord(c, BodyCoordRecord{0, 0, 0, 0, 0, 0, 14, 0})},
      {"body mode 13", ZykSensorConfig_SetCalibBodyCoord(c, BodyCoordRecord{0, 0, 0, 0, 0, 0, 13, 0})},
  };
  const zStatus want[] = {zERROR_PARAMETER, zOK, zERROR_PARAMETER, zOK, zERROR_PARAMETER, zERROR_PARAMETER, zOK,
                          zERROR_PARAMETER};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].status, want[i]) << cases[i].what;
  EXPECT_EQ(ZykSensorConfig_SensorRigidCoordMode(c, 0), 5);
  // Flags are kept as 0 or 1.
  ASSERT_EQ(ZykSensorConfig_SetSensorXReversed(c, 7, 0), zOK);
  EXPECT_EQ(ZykSensorConfig_SensorXReversed(c, 0), 1);
}

TEST(ZykTopo_Element, SensorCountStaysWithinTheMaximum) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  EXPECT_EQ(ZykGlobalParams_SetSensorCount(gp, 16), zOK);
  EXPECT_EQ(ZykGlobalParams_SetSensorCount(gp, 17), zERROR_RANGE);
  EXPECT_EQ(ZykGlobalParams_SetSensorCount(gp, -1), zERROR_RANGE);
  EXPECT_EQ(ZykGlobalParams_SensorCount(gp), 16);
  EXPECT_EQ(ZykGlobalParams_SetSensorTopCount(gp, 3), zOK);
  EXPECT_EQ(ZykTopoTest::SensorTopCount(e.get()), 3);
}

TEST(ZykTopo_Element, SettersWithAnEditabilityAnswer) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  EXPECT_EQ(ZykGlobalParams_SetInvertY(gp, 1, 0), zOK);
  EXPECT_EQ(ZykGlobalParams_InvertY(gp), 0) << "not editable: the engine keeps its value";
  EXPECT_EQ(ZykGlobalParams_SetInvertY(gp, 1, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_InvertY(gp), 1);
  EXPECT_EQ(ZykGlobalParams_SetStartProcessing(gp, 5, 1), zOK);
  EXPECT_EQ(ZykGlobalParams_StartProcessing(gp), 1);
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp, 3), zOK);
  EXPECT_EQ(ZykSensorConfig_SetDisplaySensorIndex(e.config(), 3, 1), zOK) << "count: show all sensors";
  EXPECT_EQ(ZykTopoTest::DisplaySensorIndex(e.get()), 3);
  EXPECT_EQ(ZykSensorConfig_SetDisplaySensorIndex(e.config(), 4, 1), zERROR_RANGE);
  EXPECT_EQ(ZykSensorConfig_SetDisplaySensorIndex(e.config(), 1, 0), zOK);
  EXPECT_EQ(ZykTopoTest::DisplaySensorIndex(e.get()), 3);
  EXPECT_EQ(ZykSensorConfig_SetDisplaySensorIndex(e.config(), -1, 1), zOK);
  EXPECT_EQ(ZykTopoTest::DisplaySensorIndex(e.get()), -1);
}

TEST(ZykTopo_Element, CalibrationBodyTypeFollowsTheMasks) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  const unsigned editable = ZykGlobalParams_CalibrationBodyTypeEditable(gp);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyType(gp, 14, editable), zOK);
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyType(gp), 14);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyType(gp, 19, editable), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyType(gp, 23, editable), zERROR_PARAMETER);
  ZykTopoTest::SetBodyTypeMasks(e.get(), 0, 1u << 22);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyType(gp, 23, 0), zOK) << "offered by the base mask";
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyType(gp, 0, 0), zOK);
}

TEST(ZykTopo_Element, CalibrationBodyValuesAreKeptBySlotAndCode) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyX(gp, 1.25, 2), zOK);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyZ(gp, -4, 2), zOK);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyY(gp, 8, 1002), zOK);
  const ZykVector3d slot2 = ZykGlobalParams_CalibrationBody(gp, 2);
  EXPECT_EQ(slot2.X, 1.25);
  EXPECT_EQ(slot2.Y, 0);
  EXPECT_EQ(slot2.Z, -4);
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(gp, 1002).Y, 8);
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(gp, 3).X, 0) << "a slot never written reads zero";
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyInt(gp, 12, 7), zOK);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationBodyBool(gp, 5, 7), zOK);
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyInt(gp, 7), 12);
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyBool(gp, 7), 1);
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyInt(gp, 8), 0);
}

TEST(ZykTopo_Element, UnsafeConfigurationNamesAreRefusedWithAMessage) {
  const std::string cases[] = {"", ".", "..", ".hidden", "a/b", "a\\b", "c:x", std::string("tab\there"),
                               std::string("bell\x07"), std::string("del\x7f"), std::string(129, 'n')};
  for (const std::string& name : cases) {
    ScopedElement e;
    ZykGlobalParams* gp = e.gp();
    ASSERT_EQ(ZykGlobalParams_SetCalibCoreName(gp, "Good"), zOK);
    EXPECT_EQ(ZykGlobalParams_SetCalibCoreName(gp, name.c_str()), zERROR_PARAMETER) << "'" << name << "'";
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(gp), ZYK_MESSAGE_ERROR);
    EXPECT_NE(std::string(ZykGlobalParams_ErrorMessage(gp)).find("refused"), std::string::npos);
    EXPECT_EQ(ZykTopoTest::CalibCoreName(e.get()), "Good") << "the refused name leaves the stored one";
  }
  ScopedElement e;
  EXPECT_EQ(ZykGlobalParams_SetCalibCoreName(e.gp(), nullptr), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_SetCalibCoreName(e.gp(), std::string(128, 'n').c_str()), zOK);
  EXPECT_EQ(ZykGlobalParams_SetCalibCoreName(e.gp(), "Line 3 (left) v1.2"), zOK);
}

TEST(ZykTopo_Element, CoreNameCountsAsChangedUntilStoredOrLoaded) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  EXPECT_EQ(ZykGlobalParams_IsCalibCoreNameChanged(gp), 0);
  ASSERT_EQ(ZykGlobalParams_SetCalibCoreName(gp, "A"), zOK);
  EXPECT_EQ(ZykGlobalParams_IsCalibCoreNameChanged(gp), 1);
}

TEST(ZykTopo_Element, RescalingAndZoom) {
  ScopedElement e;
  ZykGlobalParams* gp = e.gp();
  EXPECT_EQ(ZykGlobalParams_ImageZoom(gp), 1.0);
  EXPECT_EQ(ZykGlobalParams_SetImageZoom(gp, 2.5), zOK);
  EXPECT_EQ(ZykGlobalParams_SetImageZoom(gp, 0), zERROR_PARAMETER);
  EXPECT_EQ(ZykGlobalParams_ImageZoom(gp), 2.5);
  EXPECT_EQ(ZykGlobalParams_SetRescalingFactor(gp, ZykVector3d{2, 2, 2}), zOK);
  EXPECT_EQ(ZykGlobalParams_RescalingFactor(gp).Z, 2);
  EXPECT_EQ(ZykGlobalParams_SetUseRescaling(gp, 4), zOK);
  EXPECT_EQ(ZykTopoTest::UseRescaling(e.get()), 1);
}
