// A missing handle: every getter and query answers 0 or an empty text, every setter and action 0.
#include <cstring>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>
#include "BodyFields.h"
#include "Editability.h"
#include "SensorFields.h"

namespace {

// Builds one named probe for a wide range of the library's entry points and calls each with a null
// handle: sensor config, global params, element, input files, element map and element item. Each
// probe must answer exactly zero. Macro field lists from the field headers expand into getter and
// setter pairs, and the remaining probes are added one at a time. Every lambda turns its answer
// into a double, so a single comparison covers several kinds of result: numbers, status codes,
// text lengths taken with strlen, summed record parts and pointer-is-null checks. A second test
// uses test hooks to drop the element's sensor config, one input slot and the map from a real
// element. It checks that the lookups then answer null and that a store fails as not ready.
// Restoring the dropped parts brings the handles back.
struct Probe {
  // The name is streamed into each failed expectation, so the report says which entry point
  // answered non-zero.
  std::string name;
  // The lambdas hold only null handles, captured by value, so they stay usable after NullProbes
  // returns.
  std::function<double()> call; // the answer, as a number
};

// Each handle is a null pointer of its own type and no element is ever created, so every probe
// reaches only the library's missing-handle path.
std::vector<Probe> NullProbes() {
  ZykSensorConfig* c = nullptr;
  ZykGlobalParams* g = nullptr;
  ZykElement* e = nullptr;
  ZYKElementInputFiles* f = nullptr;
  ZykElementMapIO* m = nullptr;
  ZykElementItem* it = nullptr;
  std::vector<Probe> p;
// Setters in the VI list take (handle, value, index). The IV, axis and frame lists below take
// (handle, index, value). Getters are read at index 0 and setters get a value-initialised T. Of
// the five list arguments, only Name and T are used.
#define VI(Name, T, member, key, check)                                                                \
  p.push_back({#Name, [=] { return static_cast<double>(ZykSensorConfig_##Name(c, 0)); }});             \
  p.push_back({"Set" #Name, [=] { return static_cast<double>(ZykSensorConfig_Set##Name(c, T{}, 0)); }});
  // Each list macro invokes its argument once per field. The axis-coordinate list adds setters
  // only, and the edit-query lists add argument-free queries on the sensor config and the global
  // params.
  ZYK_SENSOR_VI_FIELDS(VI)
#undef VI
#define IV(Name, T, member, key, check)                                                                \
  p.push_back({#Name, [=] { return static_cast<double>(ZykSensorConfig_##Name(c, 0)); }});             \
  p.push_back({"Set" #Name, [=] { return static_cast<double>(ZykSensorConfig_Set##Name(c, 0, T{})); }});
  ZYK_SENSOR_IV_FIELDS(IV)
  ZYK_AXIS_FIELDS(IV)
  ZYK_FRAME_FIELDS(IV)
#undef IV
#define SET_ONLY(Name, T, member, key, check)                                                          \
  p.push_back({"Set" #Name, [=] { return static_cast<double>(ZykSensorConfig_Set##Name(c, 0, T{})); }});
  ZYK_AXIS_COORD_FIELDS(SET_ONLY)
#undef SET_ONLY
#define EDIT(Name) p.push_back({#Name, [=] { return static_cast<double>(ZykSensorConfig_##Name(c)); }});
  ZYK_SENSOR_EDIT_QUERIES(EDIT)
#undef EDIT
#define GEDIT(Name) p.push_back({#Name, [=] { return static_cast<double>(ZykGlobalParams_##Name(g)); }});
  ZYK_GLOBAL_EDIT_QUERIES(GEDIT)
#undef GEDIT
  auto add = [&](const char* name, std::function<double()> call) { p.push_back({name, std::move(call)}); };
  // From here each probe is added by hand through add, which moves the call into p. Answers that
  // are not plain numbers are reduced to one: records by summing some of their parts, texts by
  // strlen and pointers by comparing with nullptr.
  add("SensorMode", [=] { return ZykSensorConfig_SensorMode(c, 0); });
  add("SetSensorMode", [=] { return ZykSensorConfig_SetSensorMode(c, 0, 1); });
  add("SensorType", [=] { return ZykSensorConfig_SensorType(c, 0); });
  // The three parts are summed, so the missing-handle answer must be a vector whose parts add up
  // to 0.
  add("SensorDimension", [=] { auto v = ZykSensorConfig_SensorDimension(c, 0); return v.X + v.Y + v.Z; });
  add("SetSensorSizeX", [=] { return ZykSensorConfig_SetSensorSizeX(c, 1, 0); });
  add("SetSensorSizeY", [=] { return ZykSensorConfig_SetSensorSizeY(c, 1, 0); });
  add("SetSensorSizeZ", [=] { return ZykSensorConfig_SetSensorSizeZ(c, 1, 0); });
  add("SetSensorScanRate", [=] { return ZykSensorConfig_SetSensorScanRate(c, 0, 1); });
  add("SetCameraMode", [=] { return ZykSensorConfig_SetCameraMode(c, 0, 1); });
  add("SetCameraColorCorrection", [=] { return ZykSensorConfig_SetCameraColorCorrection(c, 0, {1, 1, 1}); });
  add("SetDisplaySensorIndex", [=] { return ZykSensorConfig_SetDisplaySensorIndex(c, 0, 1); });
  add("CalibrationStatus", [=] { return ZykSensorConfig_CalibrationStatus(c); });
  // strlen needs a real text, so on a null handle the call must hand back an empty string, not a
  // null pointer.
  add("CalibrationDate", [=] { return std::strlen(ZykSensorConfig_CalibrationDate(c)); });
  // Only the X, A and mode parts of the record enter the answer; its other parts are not checked
  // here.
  add("CalibBodyCoord", [=] { auto r = ZykSensorConfig_CalibBodyCoord(c); return r.X + r.A + r.mode; });
  add("SetCalibBodyCoord", [=] { return ZykSensorConfig_SetCalibBodyCoord(c, BodyCoordRecord{}); });
  add("AllowedAxes", [=] { return ZykSensorConfig_AllowedAxes(c); });
  // Only X and B of the coordinate record are summed.
  add("AxisCoordinate", [=] { auto r = ZykSensorConfig_AxisCoordinate(c, 0); return r.X + r.B; });
  add("FrameProfileStartPosition", [=] { return ZykSensorConfig_FrameProfileStartPosition(c, 0, 0); });
  add("FrameProfileEndPosition", [=] { return ZykSensorConfig_FrameProfileEndPosition(c, 0, 0); });
  add("SetFrameProfileStartPosition", [=] { return ZykSensorConfig_SetFrameProfileStartPosition(c, 0, 0, 1); });
  add("SetFrameProfileEndPosition", [=] { return ZykSensorConfig_SetFrameProfileEndPosition(c, 0, 0, 1); });

  add("SensorMaxCount", [=] { return ZykGlobalParams_SensorMaxCount(g); });
  add("SensorCount", [=] { return ZykGlobalParams_SensorCount(g); });
  add("SetSensorCount", [=] { return ZykGlobalParams_SetSensorCount(g, 1); });
  add("SetSensorTopCount", [=] { return ZykGlobalParams_SetSensorTopCount(g, 1); });
  add("SupportedSensorType", [=] { return ZykGlobalParams_SupportedSensorType(g); });
  add("CurrentInputType", [=] { return ZykGlobalParams_CurrentInputType(g); });
  add("InvertY", [=] { return ZykGlobalParams_InvertY(g); });
  add("SetInvertY", [=] { return ZykGlobalParams_SetInvertY(g, 1, 1); });
  add("StartProcessing", [=] { return ZykGlobalParams_StartProcessing(g); });
  add("SetStartProcessing", [=] { return ZykGlobalParams_SetStartProcessing(g, 1, 1); });
  add("ProfileRecordingMode", [=] { return ZykGlobalParams_ProfileRecordingMode(g); });
  add("FrameCount", [=] { return ZykGlobalParams_FrameCount(g); });
  add("FrameMaxCount", [=] { return ZykGlobalParams_FrameMaxCount(g); });
  add("SetFrameCount", [=] { return ZykGlobalParams_SetFrameCount(g, 1, 33, 1); });
  add("DirChanged", [=] { return ZykGlobalParams_DirChanged(g, 2); });
  add("ResetDirChange", [=] { return ZykGlobalParams_ResetDirChange(g, 2); });
  // A non-empty name still has to be refused with 0 when the handle is missing.
  add("SetCalibCoreName", [=] { return ZykGlobalParams_SetCalibCoreName(g, "x"); });
  add("IsCalibCoreNameChanged", [=] { return ZykGlobalParams_IsCalibCoreNameChanged(g); });
  add("HasErrorMessage", [=] { return ZykGlobalParams_HasErrorMessage(g); });
  add("ErrorMessage", [=] { return std::strlen(ZykGlobalParams_ErrorMessage(g)); });
  add("ImageZoom", [=] { return ZykGlobalParams_ImageZoom(g); });
  add("SetImageZoom", [=] { return ZykGlobalParams_SetImageZoom(g, 2); });
  add("RescalingFactor", [=] { auto v = ZykGlobalParams_RescalingFactor(g); return v.X + v.Y + v.Z; });
  add("SetRescalingFactor", [=] { return ZykGlobalParams_SetRescalingFactor(g, {1, 1, 1}); });
  add("SetUseRescaling", [=] { return ZykGlobalParams_SetUseRescaling(g, 1); });
  add("CalibrationBodyType", [=] { return ZykGlobalParams_CalibrationBodyType(g); });
  add("SetCalibrationBodyType", [=] { return ZykGlobalParams_SetCalibrationBodyType(g, 1, 1); });
  add("CalibrationBodyTypeEditable", [=] { return ZykGlobalParams_CalibrationBodyTypeEditable(g); });
  add("BaseCalibType", [=] { return ZykGlobalParams_BaseCalibType(g); });
  add("CalibrationBody", [=] { auto v = ZykGlobalParams_CalibrationBody(g, 1); return v.X + v.Y + v.Z; });
  add("SetCalibrationBodyX", [=] { return ZykGlobalParams_SetCalibrationBodyX(g, 1, 1); });
  add("SetCalibrationBodyY", [=] { return ZykGlobalParams_SetCalibrationBodyY(g, 1, 1); });
  add("SetCalibrationBodyZ", [=] { return ZykGlobalParams_SetCalibrationBodyZ(g, 1, 1); });
  add("CalibrationBodyInt", [=] { return ZykGlobalParams_CalibrationBodyInt(g, 1); });
  add("SetCalibrationBodyInt", [=] { return ZykGlobalParams_SetCalibrationBodyInt(g, 1, 1); });
  add("CalibrationBodyBool", [=] { return ZykGlobalParams_CalibrationBodyBool(g, 1); });
  add("SetCalibrationBodyBool", [=] { return ZykGlobalParams_SetCalibrationBodyBool(g, 1, 1); });

// The body macros add through add rather than p.push_back. Scalar setters get T{1}, marker setters
// also take index 0, and indexed fields are read and set at index 0 with 1.0.
#define BODY_VALUE(Name, T, member, key, check)                                                        \
  add(#Name, [=] { return static_cast<double>(ZykGlobalParams_##Name(g)); });                          \
  add("Set" #Name, [=] { return static_cast<double>(ZykGlobalParams_Set##Name(g, T{1})); });
  // Record fields, added after the indexed ones, only check that each record getter answers
  // nullptr.
  ZYK_BODY_SCALAR_FIELDS(BODY_VALUE)
#undef BODY_VALUE
#define BODY_MARKER(Name, T, member, key, check)                                                       \
  add(#Name, [=] { return static_cast<double>(ZykGlobalParams_##Name(g)); });                          \
  add("Set" #Name, [=] { return static_cast<double>(ZykGlobalParams_Set##Name(g, T{1}, 0)); });
  ZYK_BODY_MARKER_FIELDS(BODY_MARKER)
#undef BODY_MARKER
#define BODY_INDEXED(Name, member, key)                                                                \
  add(#Name, [=] { return ZykGlobalParams_##Name(g, 0); });                                             \
  add("Set" #Name, [=] { return static_cast<double>(ZykGlobalParams_Set##Name(g, 1.0, 0)); });
  ZYK_BODY_INDEXED_FIELDS(BODY_INDEXED)
#undef BODY_INDEXED
#define BODY_RECORD(Name, Type, member, key, FIELDS) add(#Name, [=] { return ZykGlobalParams_##Name(g) != nullptr; });
  ZYK_BODY_RECORDS(BODY_RECORD)
#undef BODY_RECORD
  add("CreateCuboidPlate", [=] { return ZykElement_CreateCuboidPlate(e); });
  // Element actions that create or update shapes must answer 0 on a null element whatever their
  // index argument.
  add("UpdateSidePyramid", [=] { return ZykElement_UpdateSidePyramid(e, 0); });
  add("CreateSphereArrayPlate", [=] { return ZykElement_CreateSphereArrayPlate(e); });
  add("CreateInclinedPyramid", [=] { return ZykElement_CreateInclinedPyramid(e); });
  add("UpdatePyramidBallGrid", [=] { return ZykElement_UpdatePyramidBallGrid(e, 0); });
  add("CheckUsedObject", [=] { return ZykElement_CheckUsedObject(e, 1, -1); });

  // Accessors that hand out other handles count as 0 only when they return nullptr, so a null
  // element must yield no sub-handle.
  add("GlobalParams", [=] { return ZykElement_GlobalParams(e) != nullptr; });
  add("SensorConfig", [=] { return ZykElement_SensorConfig(e) != nullptr; });
  add("InputFiles", [=] { return ZykElement_InputFiles(e, 2) != nullptr; });
  add("ElementMapIO", [=] { return ZykElement_ElementMapIO(e) != nullptr; });
  add("CreateBuildInTree", [=] { return ZykElement_CreateBuildInTree(e, 7052); });
  // The paths and the tree number are ordinary arguments; with a null element each call must
  // answer 0 whatever they name.
  add("OpenSensorConfigration", [=] { return ZykElement_OpenSensorConfigration(e, "C:/x.tgcfg"); });
  add("StoreSensorConfigration", [=] { return ZykElement_StoreSensorConfigration(e, 0); });
  add("LoadMeshFile", [=] { return ZykElement_LoadMeshFile(e, "C:/x.stl"); });
  add("ImportCalibrationParams", [=] { return ZykElement_ImportCalibrationParams(e, "C:/x.cmm", 64); });
  add("LoadCalibrationParams", [=] { return ZykElement_LoadCalibrationParams(e, "C:/x.tgcal"); });

  // Directory and PathName go through strlen, so the input-files handle must answer empty texts,
  // not null pointers.
  add("Directory", [=] { return std::strlen(ZYKElementInputFiles_Directory(f)); });
  add("Setup", [=] { return ZYKElementInputFiles_Setup(f); });
  add("FileNameList", [=] { return ZYKElementInputFiles_FileNameList(f) != nullptr; });
  add("SetCurrentFileIndex", [=] { return ZYKElementInputFiles_SetCurrentFileIndex(f, 0); });
  add("PathNameExists", [=] { return ZYKElementInputFiles_PathNameExists(f); });
  add("PathName", [=] { return std::strlen(ZYKElementInputFiles_PathName(f)); });
  add("FileType", [=] { return ZYKElementInputFiles_FileType(f); });
  add("SetOutputSufaceType", [=] { return ZYKElementInputFiles_SetOutputSufaceType(f); });

  add("InputCount", [=] { return ZykElement_InputCount(e); });
  // InputInfo, OutputInfo and Result get real places to write into, so the element is the only
  // thing missing in these calls.
  add("InputInfo", [=] { ZykPortInfo i{}; return ZykElement_InputInfo(e, 0, &i); });
  add("OutputCount", [=] { return ZykElement_OutputCount(e); });
  add("OutputInfo", [=] { ZykPortInfo i{}; return ZykElement_OutputInfo(e, 0, &i); });
  // Run gets no input array and a count of 0.
  add("Run", [=] { return ZykElement_Run(e, nullptr, 0); });
  add("ResultCount", [=] { return ZykElement_ResultCount(e); });
  add("Result", [=] { const char* id = nullptr; zObject out = nullptr; return ZykElement_Result(e, 0, &id, &out); });
  add("MeshOutputUsed", [=] { return ZykGlobalParams_MeshOutputUsed(g); });
  add("SetMeshOutputUsed", [=] { return ZykGlobalParams_SetMeshOutputUsed(g, 1); });
  add("SetSurfaceOutputDiffUsed", [=] { return ZykGlobalParams_SetSurfaceOutputDiffUsed(g, 1); });
  add("UseArrayedRawSurface", [=] { return ZykGlobalParams_UseArrayedRawSurface(g); });
  add("ElementMap", [=] { return ZykElementMapIO_ElementMap(m) != nullptr; });
  // ItemAfterCommand on a null map must answer nullptr for any command and index.
  add("ItemAfterCommand", [=] { return ZykElementMapIO_ItemAfterCommand(m, 7052, 0) != nullptr; });
  // Item probes read and set three sensitivities and the reference-item count on a null item.
  add("Sensitivity1", [=] { return ZykElementItem_Sensitivity1(it); });
  add("Sensitivity2", [=] { return ZykElementItem_Sensitivity2(it); });
  add("Sensitivity3", [=] { return ZykElementItem_Sensitivity3(it); });
  add("SetSensitivity1", [=] { return ZykElementItem_SetSensitivity1(it, 1); });
  add("SetSensitivity2", [=] { return ZykElementItem_SetSensitivity2(it, 1); });
  add("SetSensitivity3", [=] { return ZykElementItem_SetSensitivity3(it, 1); });
  add("ReferenceItemCount", [=] { return ZykElementItem_ReferenceItemCount(it); });
  add("SetReferenceItemCount", [=] { return ZykElementItem_SetReferenceItemCount(it, 1); });
  return p;
}

} // namespace

// Runs every probe and compares its answer with 0.0 exactly; the probe's name goes into each
// failure message.
TEST(ZykTopo_NullSafety, EveryCallOnAMissingHandleAnswersZero) {
  const std::vector<Probe> probes = NullProbes();
  // A floor on the probe count: if a field list expanded to nothing, p would fall below it.
  EXPECT_GT(probes.size(), 200u);
  for (const Probe& probe : probes) EXPECT_EQ(probe.call(), 0.0) << probe.name;
  // Destroy on a null element has no result to check; the only way this line can fail is by
  // crashing.
  ZykElement_Destroy(nullptr);
  // Create refuses a null argument with zERROR_PARAMETER rather than answering 0.
  EXPECT_EQ(ZykElement_Create(nullptr), zERROR_PARAMETER);
}

// Works on a real element from ScopedElement. Each Drop hook removes its part by default and puts
// it back when passed false.
TEST(ZykTopo_NullSafety, DroppedHandlesAnswerNullAndComeBack) {
  ZykTopoTest::ScopedElement e;
  ZykTopoTest::DropSensorConfig(e.get());
  // Only the configuration slot is dropped, so the external slot still answers a handle below.
  ZykTopoTest::DropInputSlot(e.get(), ZYK_FILES_CONFIGURATION);
  ZykTopoTest::DropMap(e.get());
  EXPECT_EQ(ZykElement_SensorConfig(e.get()), nullptr);
  EXPECT_EQ(ZykElement_InputFiles(e.get(), ZYK_FILES_CONFIGURATION), nullptr);
  EXPECT_NE(ZykElement_InputFiles(e.get(), ZYK_FILES_EXTERNAL), nullptr);
  EXPECT_EQ(ZykElement_ElementMapIO(e.get()), nullptr);
  // Storing the sensor configuration with no config answers zERROR_NOT_READY and leaves an
  // error-level message in the global params.
  EXPECT_EQ(ZykElement_StoreSensorConfigration(e.get(), 0), zERROR_NOT_READY);
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR);
  ZykTopoTest::DropSensorConfig(e.get(), false);
  ZykTopoTest::DropInputSlot(e.get(), ZYK_FILES_CONFIGURATION, false);
  ZykTopoTest::DropMap(e.get(), false);
  // After restoring, all three lookups answer non-null handles again.
  EXPECT_NE(ZykElement_SensorConfig(e.get()), nullptr);
  EXPECT_NE(ZykElement_InputFiles(e.get(), ZYK_FILES_CONFIGURATION), nullptr);
  EXPECT_NE(ZykElement_ElementMapIO(e.get()), nullptr);
  // These slot numbers, including -1, answer null even with every part in place.
  for (int slot : {1, 3, 4, 6, -1}) EXPECT_EQ(ZykElement_InputFiles(e.get(), slot), nullptr) << slot;
}
