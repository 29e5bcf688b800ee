// The tool class: the parameter refresh (dynamic inputs, used flags, limits, the object length reset,
// the diagnostic outputs) and what Stop keeps or discards.
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zApiTest/TempDriveRoot.h>

#include "ProfileFixtures.h"
#include "ToolFixtures.h"

namespace {

using namespace ProfileSortTesting;
using TlPipe::PipeDataType;
using TlPipe::Tools::OutputKind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One expected output: its id, kind, data format, whether IsEnabled() reports it as on, and the
// name shown to the user.
struct ExpectedOutput {
  const char* id;
  OutputKind kind;
  PipeDataType format;
  bool enabled;
  const char* displayName;
};

// The three outputs declared whatever the parameters, in this order.
constexpr ExpectedOutput kBaseOutputs[] = {
    {"FrameCount", OutputKind::Measurement, PipeDataType::Measurement, true, "Captured"},
    {"Surface", OutputKind::Data, PipeDataType::UniformSurface, true, "Uniform Surface"},
    {"MaskPointsRender", OutputKind::Rendering, PipeDataType::Graphic, true, "MaskPointsRender"},
};
// The outputs added after the base ones when diagnostics are on. Measurements start enabled and
// data outputs start disabled.
constexpr ExpectedOutput kDiagnosticOutputs[] = {
    {"YResolution", OutputKind::Measurement, PipeDataType::Measurement, true, "Y Resolution"},
    {"YPosition", OutputKind::Measurement, PipeDataType::Measurement, true, "Y Position"},
    {"ObjectLength", OutputKind::Measurement, PipeDataType::Measurement, true, "Object Length"},
    {"DiffSurface", OutputKind::Data, PipeDataType::UniformSurface, false, "Difference Surface"},
    {"ForwardProfile", OutputKind::Data, PipeDataType::Profile, false, "Forward Profile"},
    {"BackwardProfile", OutputKind::Data, PipeDataType::Profile, false, "Backward Profile"},
    {"SegmentSurface", OutputKind::Data, PipeDataType::UniformSurface, false, "Segment Surface"},
    {"Profile", OutputKind::Data, PipeDataType::Profile, false, "Uniform Profile"},
    {"BaseReference", OutputKind::Data, PipeDataType::Profile, false, "Base Reference"},
    {"MultiReference", OutputKind::Data, PipeDataType::Profile, false, "Multi Reference"},
};

// Compares order as well as content. The size ASSERT keeps the indexed loop inside both lists, and
// SCOPED_TRACE names the output that differs.
void ExpectOutputs(const TlPryx::ToolRunner& runner, std::vector<ExpectedOutput> expected) {
  ASSERT_EQ(runner.Outputs().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& output = runner.Outputs()[i];
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(output.Id(), expected[i].id);
    EXPECT_EQ(output.Kind(), expected[i].kind);
    EXPECT_EQ(output.DataFormat(), expected[i].format);
    EXPECT_EQ(output.IsEnabled(), expected[i].enabled);
    EXPECT_EQ(output.DisplayName(), expected[i].displayName);
  }
}

// The FindPath result is dereferenced without a null check, so `path` must name an existing
// member.
bool Used(ProbeProfileSort& tool, const char* path) { return tool.Params().FindPath(path)->Used(); }

} // namespace

TEST(ProfileSort_Tool, DiagnosticsAddTheTenOutputsAndRemoveThem) {
  HarnessedTool t;
  ExpectOutputs(*t.runner, {std::begin(kBaseOutputs), std::end(kBaseOutputs)});
  // MaskPointsRender is tied to FrameCount and to nothing else.
  EXPECT_THAT(t.runner->FindOutput("MaskPointsRender")->Associations(), ElementsAre("FrameCount"));

  t.runner->SetParam("EnableDiagnostics", true);
  std::vector<ExpectedOutput> all(std::begin(kBaseOutputs), std::end(kBaseOutputs));
  all.insert(all.end(), std::begin(kDiagnosticOutputs), std::end(kDiagnosticOutputs));
  // With diagnostics on, the list is the three base outputs followed by the ten diagnostic ones,
  // 13 in all.
  ExpectOutputs(*t.runner, all);
  // Diagnostics without the advanced parameters: the diagnostic members stay out of use.
  for (const char* path : {"ProfileToCompare", "SegmentStartY", "SegmentEndY", "ShowDynamicMask", "DisableAllFilters"})
    EXPECT_FALSE(Used(*t.tool, path)) << path;

  // Only the size is compared here. Thirteen after the second refresh means no diagnostic output
  // was declared again.
  t.runner->SetParam("ShowAdvancedParameters", true); // a refresh with diagnostics on adds nothing twice
  EXPECT_EQ(t.runner->Outputs().size(), all.size());
  for (const char* path : {"ProfileToCompare", "SegmentStartY", "SegmentEndY", "ShowDynamicMask", "DisableAllFilters"})
    EXPECT_TRUE(Used(*t.tool, path)) << path;

  t.runner->SetParam("EnableDiagnostics", false);
  // Switching diagnostics off removes all ten, and the base three remain unchanged and in the same
  // order.
  ExpectOutputs(*t.runner, {std::begin(kBaseOutputs), std::end(kBaseOutputs)});
}

TEST(ProfileSort_Tool, ReplayDeclaresTheTwoExposureInputs) {
  HarnessedTool t;
  // Replay adds a low-exposure input and a high-exposure input after "Input". All three accept raw
  // profiles.
  t.runner->SetParam("RunningMode", "Replay");
  ASSERT_EQ(t.runner->Inputs().size(), 3u);
  const char* ids[] = {"Input", "LowExposureInput", "HighExposureInput"};
  const char* names[] = {"Input", "Low Exposure Input", "High Exposure Input"};
  for (size_t i = 0; i < 3; ++i) {
    const auto& input = t.runner->Inputs()[i];
    EXPECT_EQ(input.Id(), ids[i]);
    EXPECT_EQ(input.DisplayName(), names[i]);
    EXPECT_TRUE(input.Accepts(PipeDataType::RawProfile));
  }
  // Leaving Replay removes both exposure inputs, so only "Input" is left.
  t.runner->SetParam("RunningMode", "Save All Profiles");
  ASSERT_EQ(t.runner->Inputs().size(), 1u);
  EXPECT_EQ(t.runner->Inputs()[0].Id(), "Input");
}

TEST(ProfileSort_Tool, UsedFlagsFollowTheSurfaceGenerationType) {
  struct Case {
    const char* type;
    bool stitch, empty, maxProfiles;
  };
  // ProfileStitchCount is in use only for Fixed Length, EmptyProfileCount only for Valid Profiles,
  // and maxProfilesCount for both variable-length types.
  const Case cases[] = {
      {"Variable Length - Valid Profiles", false, true, true},
      {"Variable Length - External Gating", false, false, true},
      {"Fixed Length", true, false, false},
  };
  // One tool for every case, so each case also checks the flags after a switch from the previous
  // type.
  HarnessedTool t;
  for (const Case& c : cases) {
    t.runner->SetParam("PreprocessingParams/SurfaceGenerationType", c.type);
    EXPECT_EQ(Used(*t.tool, "PreprocessingParams/ProfileStitchCount"), c.stitch) << c.type;
    EXPECT_EQ(Used(*t.tool, "PreprocessingParams/EmptyProfileCount"), c.empty) << c.type;
    EXPECT_EQ(Used(*t.tool, "PreprocessingParams/maxProfilesCount"), c.maxProfiles) << c.type;
  }
}

TEST(ProfileSort_Tool, LimitsFollowTheValuesTheyDependOn) {
  HarnessedTool t;
  // Each limit is read from another member: maskStepStrict is capped by MaskStepLoose (0.3),
  // lostBinXSizeMin by LostBinXSizeMax (40), and SegmentStartY and SegmentEndY bound each other
  // (at most 4.0 and at least 1.5).
  t.runner->SetParams({{"PostprocessingParams/MaskStepLoose", 0.3},
                       {"PostprocessingParams/LostBinXSizeMax", 40},
                       {"ShowAdvancedParameters", true},
                       {"EnableDiagnostics", true},
                       {"SegmentEndY", 4.0},
                       {"SegmentStartY", 1.5}});
  auto& p = t.tool->Params();
  EXPECT_EQ(p.postprocessingParams.maskStepStrict.Max(), 0.3);
  EXPECT_EQ(p.postprocessingParams.lostBinXSizeMin.Max(), 40);
  EXPECT_EQ(p.segmentStartY.Max(), 4.0);
  EXPECT_EQ(p.segmentEndY.Min(), 1.5);
  // The host's own check now refuses a start beyond the end.
  EXPECT_THROW(t.runner->SetParam("SegmentStartY", 4.5), std::exception);
}

TEST(ProfileSort_Tool, ResetObjectLengthReturnsToAutoWithLengthZero) {
  HarnessedTool t;
  // ObjectLength is used only in Custom mode with advanced parameters shown, which the next line
  // confirms.
  t.runner->SetParams({{"ObjectLengthMode", "Custom"}, {"ObjectLength", 7.5}, {"ShowAdvancedParameters", true}});
  EXPECT_TRUE(Used(*t.tool, "ObjectLength"));
  // Stands in for a learned length, to show that a reset also clears the algorithm's copy.
  t.tool->Algo().objectLength = 7.5;

  // "Reset" works as a one-shot command: it is not kept as the mode, which goes back to Auto.
  t.runner->SetParam("ObjectLengthMode", "Reset");
  auto& p = t.tool->Params();
  EXPECT_EQ(p.objectLengthMode.Get(), Nd::Tools::ObjectLengthMode::Auto);
  EXPECT_EQ(p.objectLength.Get(), 0.0);
  EXPECT_EQ(t.tool->Algo().objectLength, 0.0);
  EXPECT_FALSE(Used(*t.tool, "ObjectLength"));
  std::vector<std::string> texts;
  // Only records logged under "Profile Sort" are kept. Exactly two are expected, in this order.
  for (const auto& record : t.runner->Logs())
    if (record.function == "Profile Sort") texts.push_back(record.text);
  EXPECT_THAT(texts, ElementsAre(HasSubstr("Reset the object length successfully"),
                                 "After resetting, Object Length = 0.00 mm"));
}

TEST(ProfileSort_Stop, KeepsALearnedObjectLengthOnlyWhenFiniteAndAboveZero) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* mode;
    double learned;
    double kept;
  };
  // Stop writes the learned length back only in Auto mode and only when it is finite and greater
  // than zero. Every other case, and every Custom case, keeps the 3.0 that was set.
  const Case cases[] = {
      {"Auto", 12.5, 12.5}, {"Auto", kNaN, 3.0}, {"Auto", kInf, 3.0}, {"Auto", -kInf, 3.0},
      {"Auto", -2.0, 3.0},  {"Auto", 0.0, 3.0},  {"Custom", 12.5, 3.0},
  };
  for (const Case& c : cases) {
    HarnessedTool t;
    // A new tool for each case, so each Stop starts from ObjectLength 3.0.
    t.runner->SetParams({{"ObjectLength", 3.0}, {"ObjectLengthMode", c.mode}});
    t.runner->Start();
    t.tool->Algo().objectLength = c.learned;
    t.runner->Stop();
    EXPECT_EQ(t.tool->Params().objectLength.Get(), c.kept) << c.mode << " " << c.learned;
  }
}

// "Save All Profiles": Stop discards the recording of an unfinished surface and keeps finished ones.
TEST(ProfileSort_Stop, RemovesOnlyAnUnfinishedRecording) {
  // A temporary drive root for the test. `folder` is the native path of the tool's record folder
  // under that root.
  zApiTest::TempDriveRoot drives;
  const std::string folder = drives.Native(Nd::Tools::ProfileSort::kRecordFolder);
  const ScanSim::ScanSimulator simulator(SmallScan(1));
  const auto frames = ScanFrames(simulator);

  // Ten frames each time. With 5 rows both recordings are finished; with 8 rows the second is
  // still open when Stop is called.
  for (const int32_t rows : {5, 8}) {
    HarnessedTool t;
    t.runner->SetParams(GridParams(simulator.Config()));
    t.runner->SetParams({{"RunningMode", "Save All Profiles"}, {"PreprocessingParams/ProfileStitchCount", rows}});
    t.runner->Start();
    for (size_t i = 0; i < 10; ++i) t.Run(frames[i]);
    // 5 rows: two finished recordings and none open; 8 rows: one finished, one open with 2 frames.
    EXPECT_EQ(ListFiles(folder).size(), 2u) << rows;
    t.runner->Stop();
    // Stop deletes only the open recording: 8 rows drop to one file, while 5 rows keep both.
    EXPECT_EQ(ListFiles(folder).size(), rows == 5 ? 2u : 1u) << rows;
    // Empties the folder so the next row count starts with no files.
    std::filesystem::remove_all(folder);
  }
}
