// What the tool sends, on clean simulated scans with known truth: the surface per generation type with
// its placement, the captured-frame count, the diagnostic outputs, and rows of dropped triggers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <TlPipe/MessageInput.h>
#include <TlPipe/ToolOutputInfo.h>
#include <TlVision/TlVision.h>

#include "SurfaceMessages.h"
#include "ToolFixtures.h"

namespace {

using namespace ProfileSortTesting;
using ::testing::Each;
using ::testing::ElementsAreArray;

std::vector<TlPryx::SurfaceImage> Surfaces(const HarnessedTool& t, const std::string& id = "Surface") {
  std::vector<TlPryx::SurfaceImage> surfaces;
  for (const auto* recorded : t.runner->RecordedOn(id))
    surfaces.push_back(TlPryx::SurfaceFromMessage(recorded->message.Get()));
  return surfaces;
}

zRect3d64f Box(const HarnessedTool& t, size_t index, const std::string& id = "Surface") {
  zRect3d64f box{};
  EXPECT_EQ(TvDataMsg_BoundingBox(t.runner->RecordedOn(id)[index]->message.Get(), &box), zOK);
  return box;
}

// Rows [first, first + rows) of the scan's truth, as a surface of the scan's bins.
std::vector<int16_t> TruthRows(const ScanSim::ScanSimulator& simulator, int32_t first, int32_t rows) {
  std::vector<int16_t> cells;
  for (int32_t r = first; r < first + rows; ++r)
    for (int32_t b = 0; b < simulator.Config().bins; ++b) cells.push_back(simulator.Height(r, b));
  return cells;
}

// Empty when equal; otherwise how many cells differ and the first few, for the failure message.
std::string Differences(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected, int32_t bins) {
  if (actual.size() != expected.size()) return "sizes differ";
  std::string text;
  size_t count = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (++count <= 8)
      text += " (" + std::to_string(i / bins) + ", " + std::to_string(i % bins) + "): " + std::to_string(actual[i]) +
              " not " + std::to_string(expected[i]) + ";";
  }
  return count == 0 ? "" : std::to_string(count) + " cells differ:" + text;
}

std::pair<int16_t, int16_t> HeightRange(const std::vector<int16_t>& heights) {
  int16_t low = 32767, high = -32768;
  for (int16_t h : heights)
    if (h != -32768) low = std::min(low, h), high = std::max(high, h);
  return {low, high};
}

constexpr int32_t kPitch = 65; // rows from one part's start to the next in SmallScan

} // namespace

TEST(ProfileSort_Outputs, FrameCountMessagesAreSentAgainOnlyOnceTheHostLetsGo) {
  const ScanSim::ScanSimulator simulator(SmallScan(2));
  const auto frames = ScanFrames(simulator);
  // Sees only the captured-frame counts, and lets each go once it is read until told to hold them.
  Pipe::Testing::RecordingHost host;
  host.only = {"FrameCount"};
  host.hold = 0;
  std::vector<double> values;
  host.onOutput = [&](const Pipe::Testing::RecordedOutput& o) { values.push_back(TvMeasurementMsg_Value(o.message.Get())); };
  const auto tool = std::make_shared<ProbeProfileSort>();
  tool->SetToolAllocator(nullptr);
  tool->Init(host);
  tool->BeginUpdateParams("test");
  auto& pre = tool->Params().preprocessingParams;
  const ScanSim::ScanConfig& c = simulator.Config();
  pre.profileStartX = c.xStart;
  pre.profileEndX = c.xStart + c.bins * c.xInterval;
  pre.profileInterval = c.xInterval;
  pre.yInterval = c.yStep;
  pre.profileStitchCount = kPitch;
  tool->Params().disableAllFilters = true;
  tool->EndUpdateParams();
  tool->Start();
  size_t next = 0;
  const auto runSurface = [&] {
    for (int32_t i = 0; i < kPitch; ++i) {
      TlPipe::Tools::MessageInput input{"Input", frames[next++ % frames.size()]};
      tool->ProcessInputSet(&input, 1);
    }
  };

  runSurface();
  runSurface(); // the host let go of every count: the same messages go out again
  const auto& sent = host.outputs;
  ASSERT_EQ(sent.size(), 2u * kPitch);
  for (int32_t i = 0; i < kPitch; ++i) {
    EXPECT_EQ(values[i], i + 1);
    EXPECT_EQ(values[kPitch + i], i + 1);
    EXPECT_EQ(sent[kPitch + i].sent, sent[i].sent) << i;
  }

  host.hold = Pipe::Testing::RecordingHost::kHoldAll;
  runSurface(); // reused once more, and now held by the host
  runSurface(); // so each count gets a new message, and the held ones stay as they were
  ASSERT_EQ(sent.size(), 4u * kPitch);
  for (int32_t i = 0; i < kPitch; ++i) {
    EXPECT_EQ(sent[2 * kPitch + i].sent, sent[i].sent) << i;
    EXPECT_NE(sent[3 * kPitch + i].sent, sent[i].sent) << i;
    EXPECT_EQ(values[3 * kPitch + i], i + 1);
    EXPECT_EQ(TvMeasurementMsg_Value(sent[2 * kPitch + i].message.Get()), i + 1);
    EXPECT_TRUE(TvMeasurementMsg_IsValid(sent[3 * kPitch + i].message.Get()));
  }
  tool->Stop();
}

TEST(ProfileSort_Outputs, FixedLengthSurfacesRebuildTheScanAndCountFramesFromOne) {
  const ScanSim::ScanSimulator simulator(SmallScan(2));
  HarnessedTool t;
  t.runner->SetParams(GridParams(simulator.Config()));
  t.runner->SetParam("PreprocessingParams/ProfileStitchCount", kPitch);
  t.runner->Start();
  for (const auto& frame : ScanFrames(simulator)) t.Run(frame);

  std::vector<double> counts;
  for (int32_t i = 0; i < 140; ++i) counts.push_back(i % kPitch + 1);
  EXPECT_THAT(MeasurementValues(*t.runner, "FrameCount"), ElementsAreArray(counts));

  const auto surfaces = Surfaces(t);
  ASSERT_EQ(surfaces.size(), 2u);
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const auto& surface = surfaces[s];
    EXPECT_EQ(surface.width, 100u);
    ASSERT_EQ(surface.length, static_cast<uint32_t>(kPitch));
    EXPECT_EQ(Differences(surface.heights, TruthRows(simulator, static_cast<int32_t>(s) * kPitch, kPitch), 100), "");
    EXPECT_EQ(surface.HasIntensity(), true);
    EXPECT_EQ(surface.offset, (std::array<double, 3>{5.0, 0.0, 0.0}));
    EXPECT_EQ(surface.scale, (std::array<double, 3>{0.02, 0.05, 0.001}));
    // The stamp is the completing frame's; the box is the surface's, narrowed in Z to its heights.
    const zObject msg = t.runner->RecordedOn("Surface")[s]->message.Get();
    EXPECT_EQ(TvDataMsg_Stamp(msg)->frameIndex, static_cast<uint32_t>((s + 1) * kPitch - 1));
    const zRect3d64f box = Box(t, s);
    const auto [low, high] = HeightRange(surface.heights);
    EXPECT_DOUBLE_EQ(box.x, 6.0);
    EXPECT_DOUBLE_EQ(box.width, 2.0);
    EXPECT_DOUBLE_EQ(box.length, kPitch * 0.05);
    EXPECT_DOUBLE_EQ(box.y, kPitch * 0.05 / 2);
    EXPECT_DOUBLE_EQ(box.height, (high - low + 1) * 0.001);
    EXPECT_DOUBLE_EQ(box.z, low * 0.001 + box.height / 2);
  }
}

TEST(ProfileSort_Outputs, VariableLengthSurfacesAreCentredOnXAndY) {
  const ScanSim::ScanSimulator simulator(SmallScan(2));
  HarnessedTool t;
  t.runner->SetParams(GridParams(simulator.Config()));
  t.runner->SetParams({{"PreprocessingParams/SurfaceGenerationType", "Variable Length - Valid Profiles"},
                       {"PreprocessingParams/EmptyProfileCount", 20}});
  t.runner->Start();
  for (const auto& frame : ScanFrames(simulator)) t.Run(frame);

  // A part ends at the 21st empty row; the surface then holds the rows before it but one: the first
  // also holds the 10 lead rows, the second the 4 empty rows left of the first gap.
  const auto surfaces = Surfaces(t);
  ASSERT_EQ(surfaces.size(), 2u);
  const int32_t firstRow[] = {0, 71};
  const int32_t rows[] = {49, 43};
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    ASSERT_EQ(surfaces[s].length, static_cast<uint32_t>(rows[s]));
    EXPECT_EQ(Differences(surfaces[s].heights, TruthRows(simulator, firstRow[s], rows[s]), 100), "");
    EXPECT_DOUBLE_EQ(surfaces[s].offset[0], -1.0);
    EXPECT_DOUBLE_EQ(surfaces[s].offset[1], -rows[s] * 0.05 / 2);
    const zRect3d64f box = Box(t, s);
    EXPECT_NEAR(box.x, 0.0, 1e-12);
    EXPECT_NEAR(box.y, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(box.length, rows[s] * 0.05);
    const auto [low, high] = HeightRange(surfaces[s].heights);
    EXPECT_DOUBLE_EQ(box.height, (high - low + 1) * 0.001);
  }
}

// Rows of dropped triggers are inserted as null rows: the surface is sent with n + D rows placed by
// n + D, and the next surface is back to n rows.
TEST(ProfileSort_Outputs, SurfacesWithDroppedTriggersAreSentWithTheInsertedRows) {
  ScanSim::ScanConfig config = SmallScan(2);
  config.drops = {{30, 2}};
  const ScanSim::ScanSimulator simulator(config);
  HarnessedTool t;
  t.runner->SetParams(GridParams(config));
  t.runner->SetParams({{"PreprocessingParams/ProfileStitchCount", kPitch},
                       {"PostprocessingParams/ConsiderTriggerDrop", true},
                       {"PostprocessingParams/EncoderNominalInterval", config.encoderStep}});
  t.runner->Start();
  for (const auto& frame : ScanFrames(simulator)) t.Run(frame);

  const auto surfaces = Surfaces(t);
  ASSERT_EQ(surfaces.size(), 2u);
  ASSERT_EQ(surfaces[0].length, static_cast<uint32_t>(kPitch + 2));
  std::vector<int16_t> expected = TruthRows(simulator, 0, kPitch + 2);
  std::fill(expected.begin() + 30 * 100, expected.begin() + 32 * 100, int16_t{-32768});
  EXPECT_EQ(Differences(surfaces[0].heights, expected, 100), "");
  EXPECT_DOUBLE_EQ(Box(t, 0).length, (kPitch + 2) * 0.05);
  EXPECT_DOUBLE_EQ(Box(t, 0).y, (kPitch + 2) * 0.05 / 2);
  ASSERT_EQ(surfaces[1].length, static_cast<uint32_t>(kPitch));
  EXPECT_EQ(Differences(surfaces[1].heights, TruthRows(simulator, kPitch + 2, kPitch), 100), "");
  EXPECT_DOUBLE_EQ(Box(t, 1).length, kPitch * 0.05);
}

TEST(ProfileSort_Outputs, DiagnosticOutputsFollowTheSegmentAndTheDifferenceSettings) {
  struct Case {
    double startY, endY;
    int32_t segmentRows;
  };
  const Case cases[] = {{0.5, 1.0, 10}, {1.0, 1.0, 0}, {3.0, 10.0, 5}};
  const ScanSim::ScanSimulator simulator(SmallScan(1));
  const auto frames = ScanFrames(simulator);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startY);
    HarnessedTool t;
    t.runner->SetParams(GridParams(simulator.Config()));
    t.runner->SetParams({{"PreprocessingParams/ProfileStitchCount", kPitch},
                         {"ShowAdvancedParameters", true},
                         {"EnableDiagnostics", true},
                         {"SegmentEndY", c.endY},
                         {"SegmentStartY", c.startY}});
    for (const char* id : {"DiffSurface", "SegmentSurface", "ForwardProfile", "BackwardProfile", "Profile",
                           "BaseReference", "MultiReference"})
      t.tool->EnableOutput(id);
    t.runner->Start();
    for (int32_t i = 0; i < kPitch; ++i) t.Run(frames[static_cast<size_t>(i)]);

    ASSERT_EQ(t.Count("Surface"), 1u);
    for (const char* id : {"YPosition", "Profile", "BaseReference", "MultiReference", "MaskPointsRender"})
      EXPECT_EQ(t.Count(id), static_cast<size_t>(kPitch)) << id;
    for (const char* id : {"YResolution", "ObjectLength", "DiffSurface", "ForwardProfile", "BackwardProfile"})
      EXPECT_EQ(t.Count(id), 1u) << id;
    EXPECT_EQ(MeasurementValues(*t.runner, "YResolution").front(), 0.05);
    EXPECT_EQ(TvUniformProfileMsg_Count(t.runner->RecordedOn("Profile")[20]->message.Get()), 100u);

    // The difference two rows apart: nothing on the flat part, the pad's 0.3 mm where it starts.
    const auto diff = Surfaces(t, "DiffSurface").front();
    ASSERT_EQ(diff.length, static_cast<uint32_t>(kPitch));
    const auto cell = [&](int32_t row, int32_t bin) { return diff.heights[static_cast<size_t>(row * 100 + bin)]; };
    EXPECT_EQ(cell(30, 20), -32768); // flat
    EXPECT_EQ(cell(20, 50), 300);    // first pad row minus two rows before
    EXPECT_EQ(cell(21, 50), 300);
    EXPECT_EQ(cell(22, 50), -32768);
    EXPECT_EQ(diff.offset[2], 0.0);

    const auto segments = Surfaces(t, "SegmentSurface");
    if (c.segmentRows == 0) {
      EXPECT_TRUE(segments.empty());
    } else {
      ASSERT_EQ(segments.size(), 1u);
      EXPECT_EQ(segments[0].length, static_cast<uint32_t>(c.segmentRows));
      EXPECT_DOUBLE_EQ(segments[0].offset[1], -c.segmentRows * 0.05 / 2);
      const int32_t first = static_cast<int32_t>(c.startY / 0.05 + 0.5);
      EXPECT_EQ(Differences(segments[0].heights, TruthRows(simulator, first, c.segmentRows), 100), "");
    }
  }
}

// Switched off while running: the outputs are gone at once, and the surface completes without sending
// to them although the algorithm keeps its diagnostics until it is set up again.
TEST(ProfileSort_Outputs, DiagnosticOutputsSwitchedOffWhileRunningAreNotSentTo) {
  const ScanSim::ScanSimulator simulator(SmallScan(1));
  const auto frames = ScanFrames(simulator);
  HarnessedTool t;
  t.runner->SetParams(GridParams(simulator.Config()));
  t.runner->SetParams({{"PreprocessingParams/ProfileStitchCount", kPitch},
                       {"ShowAdvancedParameters", true},
                       {"EnableDiagnostics", true}});
  t.runner->Start();
  for (int32_t i = 0; i < 30; ++i) t.Run(frames[static_cast<size_t>(i)]);
  EXPECT_EQ(t.Count("YPosition"), 30u);

  t.runner->SetParam("EnableDiagnostics", false);
  EXPECT_EQ(t.runner->FindOutput("YResolution"), nullptr);
  ASSERT_EQ(t.tool->Algo().diagnostics, 1);
  for (int32_t i = 30; i < kPitch; ++i) t.Run(frames[static_cast<size_t>(i)]);
  EXPECT_EQ(t.Count("Surface"), 1u);
  EXPECT_EQ(t.Count("YPosition"), 30u);
  EXPECT_EQ(t.Count("MaskPointsRender"), 30u);
  EXPECT_EQ(t.Count("YResolution"), 0u);
  EXPECT_EQ(t.Count("ObjectLength"), 0u);
}
