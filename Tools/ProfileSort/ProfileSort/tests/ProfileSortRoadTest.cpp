// The per-input-set road: which messages make a frame, the hand-over of the settings at set-up, the
// guard around a failing frame and when a surface counts as complete.
#include <string>
#include <vector>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zOrvex/zMsg.h>

#include "ProfileFixtures.h"
#include "ToolFixtures.h"

namespace {

using namespace ProfileSortTesting;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A raw profile of `points` valid points spread over X 5..7 mm, at height 2 mm.
Tl::Object Profile(size_t points = 100, double scaleX = 0.001) {
  MessageSpec spec;
  spec.scale = {scaleX, 0.0, 0.001};
  for (size_t i = 0; i < points; ++i) spec.points.push_back({static_cast<int16_t>(5000 + i * 2000 / points), 2000});
  return MakeProfileMessage(spec);
}

Tl::Object WithBox(Tl::Object msg, double centreX, double width) {
  const zRect3d64f box{centreX, 0.0, 0.0, width, 1.0, 1.0};
  EXPECT_EQ(TvDataMsg_SetBoundingBox(msg.Get(), &box), zOK);
  return msg;
}

Tl::Object Record(std::vector<Tl::Object> items) {
  Tl::Object record;
  EXPECT_EQ(zMsg_Construct(record.Out(), nullptr), zOK);
  for (Tl::Object& item : items) {
    zObject handle = item.Release();
    EXPECT_EQ(zArrayList_Add(zMsg_Data(record.Get()), &handle), zOK);
  }
  return record;
}

Tl::Object Surface() {
  Tl::Object msg;
  EXPECT_EQ(TvSurfaceMsg_Construct(msg.Out(), z16s_Type(), 4, 2, 0, nullptr), zOK);
  return msg;
}

Tl::Object Text() {
  Tl::Object msg;
  EXPECT_EQ(TvStringMsg_Construct(msg.Out(), "x", 1, nullptr), zOK);
  return msg;
}

std::vector<std::string> UserTexts(const TlPryx::ToolRunner& runner) {
  std::vector<std::string> texts;
  for (const auto& message : runner.UserMessages()) texts.push_back(message.text);
  return texts;
}

} // namespace

// A frame of anything but raw profiles fails with -997 before the algorithm sees it; the next frame
// is processed as if nothing had happened.
TEST(ProfileSort_ExtractInputMsgs, FramesOfTheWrongMessageKindFailWithMinus997AndTheToolKeepsRunning) {
  struct Case {
    const char* what;
    std::vector<Tl::Object> (*messages)();
    bool logged; // a message of the wrong kind says so
  };
  const Case cases[] = {
      {"a surface", [] { return std::vector<Tl::Object>{Surface()}; }, true},
      {"a string", [] { return std::vector<Tl::Object>{Text()}; }, true},
      {"a record listing a string", [] { return std::vector<Tl::Object>{Record({Profile(), Text()})}; }, true},
      {"a record listing a surface third", [] {
         return std::vector<Tl::Object>{Record({Profile(), Profile(), Surface()})};
       }, true},
      {"two messages, one a surface", [] { return std::vector<Tl::Object>{Profile(), Surface()}; }, true},
      {"an empty record", [] { return std::vector<Tl::Object>{Record({})}; }, false},
      {"no message", [] { return std::vector<Tl::Object>{}; }, false},
      {"three profiles", [] { return std::vector<Tl::Object>{Profile(), Profile(), Profile()}; }, false},
  };
  HarnessedTool t;
  t.runner->SetParam("PreprocessingParams/ProfileStitchCount", 1000);
  t.runner->Start();
  t.Run({Profile()});
  double frames = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t messagesBefore = t.runner->UserMessages().size();
    EXPECT_EQ(t.RunStatus(c.messages()), zERROR_PARAMETER);
    EXPECT_EQ(t.runner->UserMessages().size(), messagesBefore + (c.logged ? 1 : 0));
    if (c.logged) {
      EXPECT_THAT(UserTexts(*t.runner).back(), HasSubstr("not a raw profile"));
    }
    t.Run({Profile()});
    EXPECT_EQ(MeasurementValues(*t.runner, "FrameCount").back(), ++frames);
  }
}

TEST(ProfileSort_ExtractInputMsgs, ARecordGivesAFrameOfItsFirstTwoProfiles) {
  HarnessedTool t;
  t.runner->Start();
  std::vector<Tl::Object> profiles;
  for (int i = 0; i < 5; ++i) profiles.push_back(Profile());
  const zObject first = profiles[0].Get(), second = profiles[1].Get();
  t.Run({Record(std::move(profiles))});
  ASSERT_EQ(t.tool->FrameMessages().size(), 2u);
  EXPECT_EQ(t.tool->FrameMessages()[0].Get(), first);
  EXPECT_EQ(t.tool->FrameMessages()[1].Get(), second);

  const Tl::Object one = Profile(), two = Profile();
  t.Run({one, two});
  EXPECT_EQ(t.tool->FrameMessages()[0].Get(), one.Get());
  EXPECT_EQ(t.tool->FrameMessages()[1].Get(), two.Get());
}

TEST(ProfileSort_ExtractInputMsgs, ReplayTakesTheExposureInputsLowFirst) {
  HarnessedTool t;
  t.runner->SetParam("RunningMode", "Replay");
  t.runner->Start();
  const Tl::Object low = Profile(), high = Profile(), ignored = Profile();
  const auto run = [&](bool withLow, bool withHigh) {
    std::vector<TlPipe::Tools::MessageInput> set{{"Input", {ignored}}};
    if (withHigh) set.push_back({"HighExposureInput", {high}});
    if (withLow) set.push_back({"LowExposureInput", {low}});
    t.runner->ProcessInputSet(std::move(set));
  };
  run(true, true);
  ASSERT_EQ(t.tool->FrameMessages().size(), 2u);
  EXPECT_EQ(t.tool->FrameMessages()[0].Get(), low.Get());
  EXPECT_EQ(t.tool->FrameMessages()[1].Get(), high.Get());
  run(false, true);
  ASSERT_EQ(t.tool->FrameMessages().size(), 1u);
  EXPECT_EQ(t.tool->FrameMessages()[0].Get(), high.Get());
  try {
    run(false, false);
    ADD_FAILURE() << "a replay frame without exposures ran";
  } catch (const TlPryx::ToolError& e) {
    EXPECT_EQ(e.Status(), zERROR_PARAMETER);
  }
}

TEST(ProfileSort_ApplySettings, DefaultsWithoutBoxesGive438BinsAndNoClipping) {
  HarnessedTool t;
  t.runner->Start();
  t.Run({Profile()});
  EXPECT_EQ(t.tool->Algo().binCount, 438);
  EXPECT_EQ(t.tool->Algo().xStart, 5.0);
  EXPECT_TRUE(t.runner->UserMessages().empty());
}

TEST(ProfileSort_ApplySettings, BoundingBoxesClipTheXRange) {
  struct Case {
    double interval, endX;
    double boxes[2][2]; // centre, width
    double start;
    int32_t bins;
    std::vector<const char*> warned;
  };
  const Case cases[] = {
      // Boxes over X 2..10, widened to 1.2..10.8: the start stays, the end is clipped.
      {0.02, 12.0, {{4.0, 4.0}, {8.0, 4.0}}, 5.0, 290, {"'X End' is adjusted to be 10.800000"}},
      // Boxes over X 6..7, widened to 5.9..7.1: the start moves up beyond the end.
      {0.016, 5.5, {{6.25, 0.5}, {6.75, 0.5}}, 5.9, 0, {"'X Start' is adjusted to be 5.900000"}},
  };
  for (const Case& c : cases) {
    HarnessedTool t;
    t.runner->SetParams({{"PreprocessingParams/ProfileInterval", c.interval},
                         {"PreprocessingParams/ProfileEndX", c.endX},
                         {"PreprocessingParams/ProfileStitchCount", 10}});
    t.runner->Start();
    t.Run({WithBox(Profile(), c.boxes[0][0], c.boxes[0][1]), WithBox(Profile(), c.boxes[1][0], c.boxes[1][1])});
    EXPECT_NEAR(t.tool->Algo().xStart, c.start, 1e-12);
    EXPECT_EQ(t.tool->Algo().binCount, c.bins);
    std::vector<::testing::Matcher<std::string>> matchers;
    for (const char* text : c.warned) matchers.push_back(HasSubstr(text));
    EXPECT_THAT(UserTexts(*t.runner), ::testing::ElementsAreArray(matchers));
    // The parameters keep what the user chose.
    EXPECT_EQ(t.tool->Params().preprocessingParams.profileEndX.Get(), c.endX);
  }
}

TEST(ProfileSort_ApplySettings, SettingsTakeTheParametersWithTheirConversions) {
  HarnessedTool t;
  t.runner->SetParams({{"PreprocessingParams/MaxTimeInterval", 50.0},
                       {"PreprocessingParams/SurfaceGenerationType", "Variable Length - Valid Profiles"},
                       {"PreprocessingParams/EmptyProfileCount", 7},
                       {"EmptyProfileCount", 9},
                       {"ShowDynamicMask", true},
                       {"ObjectLengthMode", "Custom"},
                       {"ObjectLength", 25.0},
                       {"MinProfileCount", 33},
                       {"PostprocessingParams/ConsiderTriggerDrop", true},
                       {"DisableAllFilters", true}});
  t.runner->Start();
  t.Run({Profile()});
  const auto& a = t.tool->Algo();
  EXPECT_EQ(a.maxTimeInterval, 50.0 * 1024);
  EXPECT_EQ(a.emptyProfileCount, 7); // the Preprocessing member decides in "Valid Profiles"
  EXPECT_EQ(a.surfaceRows, 1000);
  EXPECT_EQ(t.tool->Params().preprocessingParams.profileStitchCount.Get(), 1000);
  EXPECT_EQ(a.showDynamicMask, 0); // only with diagnostics
  EXPECT_EQ(a.objectLength, 25.0);
  EXPECT_EQ(a.minProfileCount, 20); // not handed over in "Custom"
  EXPECT_TRUE(a.dropHandler.Enabled());
  for (int32_t value : {a.lostBinXSizeMax, a.lostBinXSizeMin, a.gapFillBinYSize, a.gapFillBinXSize,
                        a.averageBinYSize, a.averageBinXSize, a.enableReprocessing})
    EXPECT_EQ(value, 0);
}

TEST(ProfileSort_PrepareSurface, ReturningToFixedLengthRestoresTheProfileCount) {
  HarnessedTool t;
  t.runner->SetParam("PreprocessingParams/SurfaceGenerationType", "Variable Length - Valid Profiles");
  t.runner->Start();
  t.Run({Profile()});
  EXPECT_EQ(t.tool->Params().preprocessingParams.profileStitchCount.Get(), 1000);
  t.runner->SetParam("PreprocessingParams/SurfaceGenerationType", "Fixed Length");
  t.Run({Profile()});
  EXPECT_EQ(t.tool->Params().preprocessingParams.profileStitchCount.Get(), 13000);
  EXPECT_EQ(t.tool->Algo().surfaceRows, 13000);
  EXPECT_EQ(t.tool->Algo().surfaceGenerationType, 0);
}

// A frame the algorithm refuses is logged and answered with the sync message; the tool goes on.
TEST(ProfileSort_Execute, AFrameFailingInTheAlgorithmIsLoggedAndSkipped) {
  HarnessedTool t;
  t.runner->SetParam("PreprocessingParams/ProfileStitchCount", 2);
  t.runner->Start();
  t.Run({Profile()});
  const size_t syncs = t.runner->SyncCount();
  t.Run({Profile(100, 0.0)}); // would complete the surface, but its X scale is 0
  EXPECT_EQ(t.runner->SyncCount(), syncs + 1);
  EXPECT_EQ(t.Count("Surface"), 0u);
  EXPECT_EQ(t.Count("FrameCount"), 1u);
  bool logged = false;
  for (const auto& record : t.runner->Logs())
    logged |= record.text == "Failed to process the frame 1." && record.level == Tl::Logging::LevelUserInfo;
  EXPECT_TRUE(logged);
  t.Run({Profile()});
  EXPECT_EQ(t.Count("Surface"), 1u);
  EXPECT_THAT(MeasurementValues(*t.runner, "FrameCount"), ElementsAre(1, 2));
}

// Surfaces are complete when the algorithm says so, not when a row index happens to equal the last row
// of the previous surface: after a one-row surface every later row 0 would otherwise be one.
TEST(ProfileSort_Execute, CompletionIsTheAlgorithmsFlagNotTheAnswer) {
  HarnessedTool t;
  t.runner->SetParams({{"PreprocessingParams/SurfaceGenerationType", "Variable Length - Valid Profiles"},
                       {"PreprocessingParams/EmptyProfileCount", 2}});
  t.runner->Start();
  // Two valid rows, then three empty ones: a surface of 2 + 2 - 3 = 1 row.
  for (int i = 0; i < 2; ++i) t.Run({Profile()});
  for (int i = 0; i < 3; ++i) t.Run({Profile(0)});
  ASSERT_EQ(t.Count("Surface"), 1u);
  EXPECT_EQ(TvSurfaceMsg_Length(t.runner->RecordedOn("Surface")[0]->message.Get()), 1u);
  for (int i = 0; i < 4; ++i) t.Run({Profile()});
  EXPECT_EQ(t.Count("Surface"), 1u);
  EXPECT_EQ(t.runner->SyncCount(), 8u);
}

// A gated surface asks for a re-initialisation; serving it must clear the request, or every frame
// after a change to "Fixed Length" would start the surface anew and none would ever complete.
TEST(ProfileSort_Execute, AfterAGatedSurfaceFixedLengthSurfacesStillComplete) {
  ScanSim::ScanConfig config = SmallScan(1);
  config.gateBits = 0x8000;
  const ScanSim::ScanSimulator simulator(config);
  const auto frames = ScanFrames(simulator);
  HarnessedTool t;
  t.runner->SetParams(GridParams(config));
  t.runner->SetParam("PreprocessingParams/SurfaceGenerationType", "Variable Length - External Gating");
  t.runner->Start();
  // Up to the first frame outside the gate, which completes the surface; no gated frame follows.
  for (size_t i = 0; i < frames.size() && t.Count("Surface") == 0; ++i) t.Run(frames[i]);
  ASSERT_EQ(t.Count("Surface"), 1u);
  EXPECT_EQ(TvSurfaceMsg_Length(t.runner->RecordedOn("Surface")[0]->message.Get()),
            static_cast<size_t>(config.partRows + config.gateLeadRows + config.gateLagRows));

  t.runner->SetParam("PreprocessingParams/SurfaceGenerationType", "Fixed Length");
  t.Run(frames[0]); // set up again; the profile count returns to 13000
  t.runner->Stop();
  t.runner->SetParam("PreprocessingParams/ProfileStitchCount", 20);
  t.runner->Start();
  for (size_t i = 0; i < 40; ++i) t.Run(frames[i]);
  EXPECT_EQ(t.Count("Surface"), 3u);
}
