// The distortion tool: parameters, visibility by mode, output switching, the calibration gate, the
// calibration life cycle through configuration files and a missing sensor configuration.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <topo/TopoTestHooks.h>
#include <TlVision/TlVision.h>
#include <zApiTest/TempDriveRoot.h>

#include "DistortionFixtures.h"

using namespace DistortionTesting;
using ::testing::ElementsAre;
using Tl::Params::HIDDEN;

namespace {

// Keys come back in registration order, so the check below also pins the constructor's row order.
std::vector<std::string> Keys(const Tl::Params::Group& group) {
  std::vector<std::string> keys;
  for (const auto* member : group.Members()) keys.push_back(member->Key());
  return keys;
}

// The keys of the members shown now.
std::vector<std::string> Shown(const Tl::Params::Group& group) {
  std::vector<std::string> keys;
  // A member counts as shown unless its HIDDEN bit is set.
  for (const auto* member : group.Members())
    if ((member->Visibility() & HIDDEN) == 0) keys.push_back(member->Key());
  return keys;
}

std::vector<std::string> SwitchWrites(const ZykTopoTest::EngineJournal& journal) {
  std::vector<std::string> writes;
  // Keeps only the global-parameter setters whose names contain "Output", in call order, so the
  // tests can compare the three output switches and their order.
  for (const std::string& name : journal.Names("ZykGlobalParams_Set"))
    if (name.find("Output") != std::string::npos) writes.push_back(name);
  return writes;
}

// Looks up the element-map item that follows the given command, taking index 0.
ZykElementItem* Item(ZykElement* element, int command) {
  return ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(element), command, 0);
}

// No warp: the fixture shades the undistorted board exactly.
const Warp kIdentity;

} // namespace

// The parameter constructor sets only the output kind. The other values checked here, including
// mode 1, searchWidth 6 and scaling 1.0, come from elsewhere.
TEST(Distortion_Tool, ANewToolTakesItsModeAndOutputFromTheEngine) {
  Harness h;
  auto& p = h.tool->ProbeParams();
  EXPECT_THAT(Keys(p), ElementsAre("enableProcessing", "workingMode", "fileNameList", "sensor", "calibrated", "polynOrder",
                                   "searchWidth", "useRotationCenter", "outputSurface", "outputWidth", "outputLength",
                                   "scaleX", "scaleY", "scaling", "checkBoardWidth", "uncertainty", "radius"));
  // In these tests mode 1 shows the alignment members and mode 0 the resampling ones. Output 1 is
  // the point cloud and output 0 the height map, which is declared as "Surface".
  EXPECT_EQ(p.workingMode.Get(), 1);
  EXPECT_EQ(p.outputSurface.Get(), 1);
  EXPECT_EQ(p.searchWidth.Get(), 6);
  EXPECT_EQ(p.polynOrder.Get(), 5);
  EXPECT_FALSE(p.calibrated.Get());
  EXPECT_DOUBLE_EQ(p.scaling.Get(), 1.0);
  for (const Tl::Params::ParamsBase* m : std::initializer_list<const Tl::Params::ParamsBase*>{
           &p.calibrated, &p.scaling, &p.checkBoardWidth, &p.uncertainty, &p.radius})
    EXPECT_TRUE(m->ReadOnly()) << m->Key();
  EXPECT_FALSE(p.scaleX.ReadOnly());
  EXPECT_EQ(p.searchWidth.Units(), "pts");
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("PointCloud"));
}

// Which members show, by processing, mode and output kind.
TEST(Distortion_Tool, MembersShowByModeOutputAndProcessing) {
  // "calibrated" is in none of the lists, so it is hidden in every case. The height-map list adds
  // the size and scale members to the point-cloud list.
  const std::vector<std::string> alignment = {"enableProcessing", "workingMode", "fileNameList", "sensor", "polynOrder",
                                              "searchWidth", "scaling", "checkBoardWidth", "uncertainty", "radius"};
  const std::vector<std::string> heightmap = {"enableProcessing", "workingMode", "useRotationCenter", "outputSurface",
                                              "outputWidth", "outputLength", "scaleX", "scaleY"};
  const std::vector<std::string> cloud = {"enableProcessing", "workingMode", "useRotationCenter", "outputSurface"};
  // The settings are applied one at a time in order, and output is the output kind expected
  // afterwards.
  struct Case {
    Settings settings;
    std::vector<std::string> shown;
    int output;
  } cases[] = {
      {{}, alignment, 1},
      {{{"workingMode", 0}, {"outputSurface", 0}}, heightmap, 0},
      {{{"workingMode", 0}, {"outputSurface", 1}}, cloud, 1},
      // Alignment forces the point cloud, whatever was chosen before.
      {{{"workingMode", 0}, {"outputSurface", 0}, {"workingMode", 1}}, alignment, 1},
      {{{"enableProcessing", true}}, {"enableProcessing"}, 1},
      {{{"workingMode", 0}, {"outputSurface", 0}, {"enableProcessing", true}}, {"enableProcessing"}, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    // Each setting is a separate Set, so their order matters. In the fourth case, output 0 is
    // chosen and then mode 1 switches it back to 1.
    for (const auto& setting : c.settings) h.Set({setting});
    auto& p = h.tool->ProbeParams();
    EXPECT_EQ(Shown(p), c.shown) << ::testing::PrintToString(c.shown);
    EXPECT_EQ(p.outputSurface.Get(), c.output);
    // The status sub-member of the file list stays hidden in every case.
    EXPECT_NE(p.fileNameList.status.Visibility() & HIDDEN, 0u);
  }
}

// Once the engine marks start-processing as not editable, reading the engine attributes turns
// processing on and hides its switch.
TEST(Distortion_Tool, StartProcessingTheEngineKeepsHidesTheSwitch) {
  auto tool = std::make_shared<ProbeDistortion>();
  TlPryx::ToolRunner runner(tool);
  runner.Init();
  ASSERT_TRUE(ZykTopoTest::SetEditable(tool->GetElement(), "ZykGlobalParams_StartProcessingEditable", 0));
  tool->ReadEngine();
  EXPECT_TRUE(tool->ProbeParams().enableProcessing.Get());
  EXPECT_NE(tool->ProbeParams().enableProcessing.Visibility() & HIDDEN, 0u);
}

// The switches written per output kind, the unchanged kind that writes nothing, and a change made while
// running that takes effect at the next idle refresh.
TEST(Distortion_Tool, OutputKindsSwitchTheEngineOutputs) {
  // The three switch setters, in the order in which every output-kind change is expected to write
  // them.
  const std::string trans = "ZykGlobalParams_SetSurfaceOutputTransUsed", cloud = "ZykGlobalParams_SetPointCloudOutputUsed",
                    mesh = "ZykGlobalParams_SetMeshOutputUsed";
  // Starts in mode 0, where the output kind can be chosen.
  Harness h({{"workingMode", 0}});
  {
    ZykTopoTest::EngineJournal journal;
    // The first change writes all three switches, declares "Surface" and raises the dynamic-output
    // flag.
    h.Set({{"outputSurface", 0}});
    EXPECT_EQ(SwitchWrites(journal), (std::vector<std::string>{trans, cloud, mesh}));
    EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Surface"));
    EXPECT_TRUE(h.tool->DynamicOutput());
  }
  {
    ZykTopoTest::EngineJournal journal;
    // Setting the same kind again writes nothing and leaves the flag down.
    h.Set({{"outputSurface", 0}});
    EXPECT_TRUE(SwitchWrites(journal).empty());
    EXPECT_FALSE(h.tool->DynamicOutput());
    h.Set({{"outputSurface", 1}});
    EXPECT_EQ(SwitchWrites(journal), (std::vector<std::string>{trans, cloud, mesh}));
    EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("PointCloud"));
  }
  // While running the change only reaches the parameters; the input set writes it into the engine's item.
  h.runner->Start();
  h.Set({{"outputSurface", 0}});
  // A 16 x 16 board at 0.1 mm with 1 mm fields is enough to drive one input set.
  h.Run(CheckerboardSurface(16, 16, 0.1, 1.0, 1.0, kIdentity));
  EXPECT_EQ(ZykElementItem_Sensitivity2(Item(h.Element(), 7058)), 0);
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("PointCloud"));
  h.runner->Stop();
  ZykTopoTest::EngineJournal journal;
  // After the stop, an unrelated member change starts the idle refresh that finally writes the
  // pending switch and declares "Surface".
  h.Set({{"scaleX", 0.2}});
  EXPECT_EQ(SwitchWrites(journal), (std::vector<std::string>{trans, cloud, mesh}));
  EXPECT_THAT(h.DeclaredOutputs(), ElementsAre("Surface"));
}

// With the element map dropped, an output change writes no switches, but the parameter still takes
// the new value.
TEST(Distortion_Tool, WithoutItemsNothingIsSwitchedOrReadFromThem) {
  auto tool = std::make_shared<ProbeDistortion>();
  ZykTopoTest::DropMap(tool->GetElement());
  TlPryx::ToolRunner runner(tool);
  runner.Init();
  ZykTopoTest::EngineJournal journal;
  runner.SetParams({{"workingMode", 0}, {"outputSurface", 0}});
  EXPECT_TRUE(SwitchWrites(journal).empty());
  EXPECT_EQ(tool->ProbeParams().outputSurface.Get(), 0);
}

// Processing on, Resampling, no calibration: each input set is refused with the user error, nothing sent.
TEST(Distortion_Tool, ResamplingWithoutCalibrationRefusesEveryInputSet) {
  Harness h({{"workingMode", 0}, {"outputSurface", 0}, {"enableProcessing", true}});
  // Two runs must give two user errors, because the refusal is repeated for each input set rather
  // than logged once.
  for (int run = 0; run < 2; ++run) h.Run(CheckerboardSurface(32, 32, 0.1, 1.0, 1.0, kIdentity));
  EXPECT_TRUE(h.SentOutputs().empty());
  std::vector<Tl::Logging::LogRecord> errors;
  for (const auto& record : h.runner->Logs())
    if (record.level == Tl::Logging::LevelUserError) errors.push_back(record);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].function, "SurfaceDistortionResample");
  EXPECT_EQ(errors[0].text, "[Surface Distortion Resample]: System not calibrated. Switch to \"Alignment\" mode and run "
                            "the tool first, or load a saved calibration file.");
}

// The working mode and the rotation-centre switch reach the engine both ways (with the next input set).
TEST(Distortion_Tool, TheEngineTakesTheModeAndRotationCentre) {
  // Each case starts from the opposite mode and switch, so the Set below is a real change for
  // both.
  struct Case {
    int mode;
    bool rotationCentre;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", rotation centre " << c.rotationCentre);
    Harness h({{"workingMode", 1 - c.mode}, {"useRotationCenter", !c.rotationCentre}});
    // Processing is turned off, yet the input set still carries both values into the engine.
    h.Set({{"workingMode", c.mode}, {"useRotationCenter", c.rotationCentre}, {"enableProcessing", false}});
    h.Run(CheckerboardSurface(32, 32, 0.1, 1.0, 1.0, kIdentity));
    ZykGlobalParams* gp = ZykElement_GlobalParams(h.Element());
    EXPECT_EQ(ZykGlobalParams_WorkingMode(gp), c.mode);
    EXPECT_EQ(ZykGlobalParams_RotationCenterUsed(gp), c.rotationCentre ? 1 : 0);
  }
}

// Without a model, the engine rejects the calibrated flag with zERROR_NOT_READY and keeps it at 0.
// Clearing it still succeeds.
TEST(Distortion_Tool, TheEngineRefusesACalibrationWithoutModel) {
  Harness h;
  ZykGlobalParams* gp = ZykElement_GlobalParams(h.Element());
  EXPECT_EQ(ZykGlobalParams_SetCalibrationPerformed(gp, 1), zERROR_NOT_READY);
  EXPECT_EQ(ZykGlobalParams_CalibrationPerformed(gp), 0);
  EXPECT_EQ(ZykGlobalParams_SetCalibrationPerformed(gp, 0), zOK);
}

// The end to end case: a board seen through a known quadratic distortion is aligned, then resampled back
// onto the ideal grid.
TEST(Distortion_Tool, AWarpedCheckerboardIsAlignedAndResampledOntoTheIdealGrid) {
  // Fields are 20 pitches wide, and the flat height of 12.5 mm is checked again as the radius.
  constexpr double kPitch = 0.1, kSpacing = 2.0, kHeight = 12.5;
  // Measured -> true: up to 0.8 mm of bending at the board's edges, 4 pitches.
  const Warp warp = [](double u, double v) {
    // Example at u = v = 10: x = 10 + 0.15 − 0.1 + 0.1 = 10.15 and y = 10 + 0.2 + 0.08 − 0.1 =
    // 10.18.
    return std::make_pair(u + 0.0015 * u * u - 0.001 * u * v + 0.01 * v, v + 0.002 * v * v + 0.0008 * u * u - 0.01 * u);
  };
  // Polynomial order 2 matches the quadratic warp. The tool starts in the alignment mode.
  Harness h({{"polynOrder", 2}, {"enableProcessing", true}});
  ZykGlobalParams* gp = ZykElement_GlobalParams(h.Element());
  ASSERT_EQ(ZykGlobalParams_SetCheckerBoardSpacing(gp, kSpacing, 1), zOK);
  // 400 pixels at 0.1 mm cover 39.9 mm, about twenty fields across.
  h.Run(CheckerboardSurface(400, 400, kPitch, kSpacing, kHeight, warp));
  auto& p = h.tool->ProbeParams();
  ASSERT_TRUE(p.calibrated.Get());
  EXPECT_LT(p.uncertainty.Get(), 0.01) << "the corners are placed to a small share of a pitch";
  EXPECT_GT(p.uncertainty.Get(), 0.0);
  EXPECT_NEAR(p.radius.Get(), kHeight, 0.01);
  EXPECT_GE(p.checkBoardWidth.Get(), 30.0);
  EXPECT_NEAR(p.scaling.Get(), 1.0, 0.1);
  // An alignment run sends only the point cloud.
  ASSERT_THAT(h.SentOutputs(), ElementsAre("PointCloud"));

  // Resampling: the same view comes out on the ideal grid.
  h.runner->Stop();
  // Processing is switched off around the mode and output change, each step in its own Set.
  h.Set({{"enableProcessing", false}});
  h.Set({{"workingMode", 0}, {"outputSurface", 0}, {"scaleX", kPitch}, {"scaleY", kPitch}});
  h.Set({{"enableProcessing", true}});
  h.Run(CheckerboardSurface(400, 400, kPitch, kSpacing, kHeight, warp));
  ASSERT_EQ(ZykGlobalParams_WorkingMode(gp), 0) << "the engine itself resamples, not only the tool";
  // Sent outputs accumulate, so the alignment's point cloud is still listed ahead of the new
  // surface.
  ASSERT_THAT(h.SentOutputs(), ElementsAre("PointCloud", "Surface"));
  const SurfaceImage out = ReadSurface(h.Last("Surface"));
  ASSERT_FALSE(out.intensity.empty());
  size_t checked = 0, wrong = 0;
  for (int r = 0; r < out.rows; ++r)
    for (int c = 0; c < out.columns; ++c) {
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(out.columns) + static_cast<size_t>(c);
      if (std::isnan(out.z[i])) continue;
      const double x = out.x0 + c * out.pitchX, y = out.y0 + r * out.pitchY;
      // Away from the field edges by half a pitch the colour must be the ideal board's.
      const double ex = std::abs(x / kSpacing - std::round(x / kSpacing)) * kSpacing;
      const double ey = std::abs(y / kSpacing - std::round(y / kSpacing)) * kSpacing;
      if (ex < 0.5 * kPitch || ey < 0.5 * kPitch) continue;
      // The model holds where the board's corners were; the view's rim lies beyond them.
      if (std::abs(x) > 17.0 || std::abs(y) > 17.0) continue;
      EXPECT_NEAR(out.z[i], kHeight, 0.01);
      ++checked;
      // 130 is the midpoint between 40 and 220. A pixel that is exactly half bright reads as dark.
      if ((out.intensity[i] > 130 ? 1 : 0) != CheckerColour(x, y, kSpacing)) {
        ++wrong;
      }
    }
  EXPECT_GT(checked, 100000u);
  EXPECT_EQ(wrong, 0u);
}

// An undistorted board leaves every point where it was, whether a quarter field is a whole number of
// pixels or not: the aligned point cloud is the input's grid.
TEST(Distortion_Tool, AnUndistortedBoardIsAlignedWithoutCorrection) {
  // A quarter field is 5 pixels at (0.1, 2.0) but 4.55 pixels at (0.11, 2.0), which covers both
  // grid relations.
  struct Case {
    double pitch, spacing;
  } cases[] = {{0.1, 2.0}, {0.11, 2.0}, {0.08, 5.0}, {0.1, 5.0}, {0.125, 5.0}, {0.2, 10.0}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " mm, field " << c.spacing << " mm");
    Harness h({{"polynOrder", 2}, {"enableProcessing", true}});
    ASSERT_EQ(ZykGlobalParams_SetCheckerBoardSpacing(ZykElement_GlobalParams(h.Element()), c.spacing, 1), zOK);
    // Five fields across. For example, 5·2/0.1 gives 100 pixels, and 5·2/0.11 = 90.9 rounds to 91.
    const int size = static_cast<int>(std::lround(5 * c.spacing / c.pitch));
    h.Run(CheckerboardSurface(size, size, c.pitch, c.spacing, 1.0, kIdentity));
    ASSERT_TRUE(h.tool->ProbeParams().calibrated.Get());
    EXPECT_LT(h.tool->ProbeParams().uncertainty.Get(), 0.005);
    const zObject cloud = h.Last("PointCloud");
    // The aligned cloud has one point per input pixel, in the same row-major order.
    ASSERT_EQ(TvPointCloudMsg_Width(cloud) * TvPointCloudMsg_Length(cloud), static_cast<zSize>(size) * static_cast<zSize>(size));
    const zPoint3d32f* points = TvPointCloudMsg_Points(cloud);
    const double x0 = -(size - 1) * c.pitch / 2;
    double largest = 0;
    for (int r = 0; r < size; ++r)
      for (int col = 0; col < size; ++col) {
        const double x = x0 + col * c.pitch, y = x0 + r * c.pitch;
        // Within the corners the model was fitted on.
        if (std::abs(x) > c.spacing || std::abs(y) > c.spacing) continue;
        const zPoint3d32f& p = points[static_cast<size_t>(r) * static_cast<size_t>(size) + static_cast<size_t>(col)];
        largest = std::max(largest, std::hypot(p.x - x, p.y - y));
      }
    EXPECT_LT(largest, 0.005);
  }
}

TEST(Distortion_Tool, AnAlignmentWithoutBoardClearsTheCalibration) {
  Harness h({{"enableProcessing", true}});
  ASSERT_EQ(ZykGlobalParams_SetCheckerBoardSpacing(ZykElement_GlobalParams(h.Element()), 2.0, 1), zOK);
  h.Run(CheckerboardSurface(200, 200, 0.1, 2.0, 1.0, kIdentity));
  ASSERT_TRUE(h.tool->ProbeParams().calibrated.Get());
  const double width = h.tool->ProbeParams().checkBoardWidth.Get();
  // A plain surface: no corners, no calibration, the results as they were.
  h.Run(CheckerboardSurface(200, 200, 0.1, 100.0, 1.0, kIdentity));
  EXPECT_FALSE(h.tool->ProbeParams().calibrated.Get());
  EXPECT_DOUBLE_EQ(h.tool->ProbeParams().checkBoardWidth.Get(), width);
}

// Save pushes only the sensor's mode, X origin and C angle; a later load in a fresh tool sets the
// calibration with its results, and that tool resamples.
TEST(Distortion_Tool, ASavedCalibrationLoadsIntoAFreshTool) {
  // The saved file lives under this temporary drive root, which stays alive for the fresh tool
  // below.
  zApiTest::TempDriveRoot drives;
  double width = 0;
  {
    Harness h({{"enableProcessing", true}});
    ASSERT_EQ(ZykGlobalParams_SetCheckerBoardSpacing(ZykElement_GlobalParams(h.Element()), 2.0, 1), zOK);
    h.Run(CheckerboardSurface(200, 200, 0.1, 2.0, 3.0, kIdentity));
    ASSERT_TRUE(h.tool->ProbeParams().calibrated.Get());
    width = h.tool->ProbeParams().checkBoardWidth.Get();
    h.runner->Stop();
    h.Set({{"enableProcessing", false}});
    ZykTopoTest::EngineJournal journal;
    // The test's own comment calls this operation the save, and the journal records the
    // sensor-config writes it makes.
    h.Set({{"fileNameList/fileName", "board"}, {"fileNameList/operation", 2}});
    std::vector<std::string> pushed;
    for (const std::string& name : journal.Names("ZykSensorConfig_Set")) pushed.push_back(name);
    EXPECT_THAT(pushed, ElementsAre("ZykSensorConfig_SetSensorMode", "ZykSensorConfig_SetSensorCoordX",
                                    "ZykSensorConfig_SetSensorCoordC"));
  }
  Harness fresh;
  ASSERT_EQ(ZykGlobalParams_SetCheckerBoardSpacing(ZykElement_GlobalParams(fresh.Element()), 2.0, 1), zOK);
  ASSERT_FALSE(fresh.tool->ProbeParams().calibrated.Get());
  // The operation is chosen before the list entry, in separate Sets. The key is used exactly as
  // the tool spells it.
  fresh.Set({{"fileNameList/operation", 1}});
  fresh.Set({{"fileNameList/flieList", 1}});
  auto& p = fresh.tool->ProbeParams();
  EXPECT_TRUE(p.calibrated.Get());
  EXPECT_DOUBLE_EQ(p.checkBoardWidth.Get(), width);
  // The radius comes from the board height used in the first run.
  EXPECT_NEAR(p.radius.Get(), 3.0, 0.01);
  fresh.Set({{"workingMode", 0}, {"outputSurface", 0}, {"enableProcessing", true}});
  fresh.Run(CheckerboardSurface(200, 200, 0.1, 2.0, 3.0, kIdentity));
  // Only "Surface" is sent, because this tool never ran an alignment.
  EXPECT_THAT(fresh.SentOutputs(), ElementsAre("Surface"));
}

// Without a sensor configuration, the save request and the input set are still processed, and
// scaling keeps its starting value of 1.0.
TEST(Distortion_Tool, AMissingSensorConfigurationIsSkipped) {
  auto tool = std::make_shared<ProbeDistortion>();
  ZykTopoTest::DropSensorConfig(tool->GetElement());
  TlPryx::ToolRunner runner(tool);
  runner.Init();
  runner.SetParams({{"fileNameList/fileName", "x"}, {"fileNameList/operation", 2}, {"enableProcessing", true}});
  runner.Start();
  std::vector<TlPipe::Tools::MessageInput> inputs;
  inputs.push_back({"Surface", {Tl::Object(CheckerboardSurface(64, 64, 0.1, 1.0, 1.0, kIdentity))}});
  EXPECT_TRUE(runner.ProcessInputSet(std::move(inputs)));
  EXPECT_DOUBLE_EQ(tool->ProbeParams().scaling.Get(), 1.0);
}
