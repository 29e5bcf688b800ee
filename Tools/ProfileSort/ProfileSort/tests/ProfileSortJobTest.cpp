// The tool library end to end, as the host runs it: simulated recordings replayed through tlpryx jobs
// in every surface generation type, the bundled sample job, and the committed `tlpryx info` inventory.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <scansim/ScanSimulator.h>

#include <os/HostOs.h>
#include <host/HostTestSupport.h>
#include "JobRunner.h"
#include "OutputWriter.h"
#include "PluginLoader.h"
#include "SotSource.h"
#include "SurfaceTiff.h"
#include "ToolRunner.h"

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

namespace {

// The default sensor (two exposures of 1100 points, 438 bins of 0.016 mm) with light noise and
// outliers: two parts of 150 rows, 50 empty rows after each, 20 before the first.
ScanSim::ScanConfig RecordedScan() {
  ScanSim::ScanConfig c;
  c.seed = 4;
  c.leadRows = 20;
  c.partRows = 150;
  c.gapRows = 50;
  c.padFirstRow = 40;
  c.padRows = 60;
  c.noise = 0.004;
  c.outlierRate = 1.0 / 2000;
  c.gateBits = 0x8000;
  return c;
}
constexpr int32_t kPitch = 200;

struct Recording {
  Recording() : simulator(RecordedScan()) {
    ScanSim::WriteSot(dir / "scan.sot", simulator, simulator.Frames(), 13000);
  }
  TlPryxTest::TempDir dir;
  ScanSim::ScanSimulator simulator;
};

// The truth has a part everywhere within `radius` rows and bins of (row, bin), and it varies there by
// less than `spread` counts: away from the part's borders, its edges and the pad's steps, where the
// surface filters are meant to smooth.
bool FlatAround(const ScanSim::ScanSimulator& simulator, int32_t row, int32_t bin, int32_t radius, int32_t spread) {
  int32_t low = 32767, high = -32768;
  for (int32_t r = row - radius; r <= row + radius; ++r)
    for (int32_t b = bin - radius; b <= bin + radius; ++b) {
      const int16_t h = simulator.Height(r, b);
      if (h == -32768) return false;
      low = std::min<int32_t>(low, h);
      high = std::max<int32_t>(high, h);
    }
  return high - low < spread;
}

// Of the surface's cells where the truth is flat, the share within `tolerance` counts of the truth.
// `firstRow` is the scan row of the surface's row 0.
double AgreementWhereFlat(const TlPryx::SurfaceImage& surface, const ScanSim::ScanSimulator& simulator,
                          int32_t firstRow, int32_t tolerance) {
  size_t flat = 0, agreeing = 0;
  for (uint32_t r = 0; r < surface.length; ++r) {
    const int32_t row = firstRow + static_cast<int32_t>(r);
    for (uint32_t b = 0; b < surface.width; ++b) {
      const int32_t bin = static_cast<int32_t>(b);
      if (!FlatAround(simulator, row, bin, 3, 30)) continue;
      ++flat;
      const int16_t h = surface.heights[r * surface.width + b];
      if (h != -32768 && std::abs(h - simulator.Height(row, bin)) <= tolerance) ++agreeing;
    }
  }
  return flat == 0 ? 0.0 : static_cast<double>(agreeing) / static_cast<double>(flat);
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct TypeCase {
  const char* type;
  std::vector<std::pair<std::string, TlPryx::Json>> params;
  int32_t firstRows[2]; // scan row of each surface's row 0
  int32_t rows[2];
};

const TypeCase kFixed{
    "Fixed Length", {{"PreprocessingParams/ProfileStitchCount", kPitch}}, {0, kPitch}, {kPitch, kPitch}};
// A part ends at the 21st empty row; the surface keeps the rows before it but one. The next surface
// starts in the gap: its first 21 empty rows are dropped, so it begins at scan row 212, 8 rows before
// the second part.
const TypeCase kValidProfiles{"Variable Length - Valid Profiles",
                              {{"PreprocessingParams/EmptyProfileCount", 20}},
                              {0, 212},
                              {169, 157}};
// The gate opens 5 rows before a part and closes 5 rows after it.
const TypeCase kGated{"Variable Length - External Gating", {}, {15, 215}, {160, 160}};

void ExpectSurfacesOfParts(const fs::path& folder, const ScanSim::ScanSimulator& simulator, const TypeCase& c) {
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    const std::string base = "Surface_" + std::to_string(part);
    ASSERT_TRUE(fs::is_regular_file(folder / (base + ".png")));
    ASSERT_TRUE(fs::is_regular_file(folder / (base + ".intensity.tif")));
    const TlPryx::SurfaceImage surface = TlPryx::ReadSurfaceTiff(folder / (base + ".tif"));
    EXPECT_EQ(surface.width, 438u);
    EXPECT_EQ(surface.length, static_cast<uint32_t>(c.rows[part]));
    EXPECT_GT(AgreementWhereFlat(surface, simulator, c.firstRows[part], 12), 0.99);
  }
  EXPECT_FALSE(fs::exists(folder / "Surface_2.tif"));
}

} // namespace

// A recording replayed by a tlpryx job: one surface per part, with its PNG, and one captured-frame
// count per frame.
TEST(ProfileSort_Job, SotReplayWritesOneSurfacePerPart) {
  const Recording recording;
  for (const TypeCase* c : {&kFixed, &kValidProfiles}) {
    SCOPED_TRACE(c->type);
    TlPryx::Json params{{"PreprocessingParams/SurfaceGenerationType", c->type}};
    for (const auto& [key, value] : c->params) params[key] = value;
    const TlPryx::Json job{{"name", "replay"},
                           {"steps", {{{"name", "sort"}, {"tool", "ZykAppProfileSort"}, {"params", params},
                                       {"inputs", {{"Input", {{"kind", "sot"}, {"file", "scan.sot"}}}}}}}}};
    const fs::path out = recording.dir / "out";
    fs::remove_all(out);
    const auto result = TlPryx::RunJob(TlPryx::ParseJob(job.dump(), recording.dir / "job.json"),
                                       TlPryx::RunOptions{out, TlPryxTest::BinDir(), nullptr});
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(result.steps[0].inputSets, recording.simulator.FrameCount());
    ExpectSurfacesOfParts(out / "sort", recording.simulator, *c);

    const auto counts = Lines(out / "sort" / "FrameCount.jsonl");
    ASSERT_EQ(counts.size(), recording.simulator.FrameCount());
    const auto first = nlohmann::json::parse(counts.front());
    EXPECT_EQ(first["value"], 1);
    EXPECT_EQ(first["valid"], true);
    if (c == &kFixed) {
      EXPECT_EQ(nlohmann::json::parse(counts[kPitch])["value"], 1);
    }
  }
}

// A sot recording has no stamps, so a gated replay takes the recording's frames and stamps them with
// the gate that the simulator drove.
TEST(ProfileSort_Job, GatedReplayWritesOneSurfacePerPart) {
  const Recording recording;
  std::string file(TlPryx::Os::kLibraryPrefix);
  file.append("ZykAppProfileSort").append(TlPryx::Os::kLibrarySuffix);
  const auto library = TlPryx::PluginLibrary::Load(TlPryxTest::BinDir() / file);
  TlPryx::ToolRunner runner(library->CreateTool(library->Tool()), TlPryx::RunnerOptions{"sort"});
  runner.Init();
  runner.SetParam("PreprocessingParams/SurfaceGenerationType", kGated.type);
  runner.Start();

  TlPryx::SotReader reader(recording.dir / "scan.sot");
  std::vector<Tl::Object> messages;
  for (uint32_t frame = 0; reader.Next(messages, nullptr); ++frame) {
    const int32_t row = recording.simulator.FrameRows()[frame];
    const TvStamp stamp{frame, static_cast<z16u>(recording.simulator.GateActive(row) ? 0x8000 : 0), 0,
                        TvDataMsg_Time(messages[0].Get()), TvDataMsg_Encoder(messages[0].Get())};
    for (const Tl::Object& msg : messages) ASSERT_EQ(TvDataMsg_SetStamp(msg.Get(), &stamp), zOK);
    runner.ProcessInputSet({TlPipe::Tools::MessageInput{"Input", messages}});
  }
  runner.Stop();

  const fs::path out = recording.dir / "gated";
  fs::create_directory(out);
  TlPryx::WriteStepOutputs(out, runner.Recorded());
  ExpectSurfacesOfParts(out, recording.simulator, kGated);
  // Every frame is counted, those outside the gate as the frame that was not used.
  EXPECT_EQ(runner.RecordedOn("FrameCount").size(), recording.simulator.FrameCount());
}

TEST(ProfileSort_Job, BundledSampleJobWritesTheSurfaceOfEachPart) {
  const TlPryxTest::TempDir out;
  const fs::path job = fs::path(PROFILESORT_EXAMPLES_DIR) / "profilesort.json";
  const auto result =
      TlPryx::RunJob(TlPryx::LoadJob(job), TlPryx::RunOptions{out.Path(), TlPryxTest::BinDir(), nullptr});
  ASSERT_EQ(result.steps.size(), 1u);
  const fs::path folder = out.Path() / result.steps[0].name;
  for (const char* name : {"Surface_0.tif", "Surface_0.png", "Surface_1.tif", "Surface_1.png", "FrameCount.jsonl"})
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
  EXPECT_FALSE(fs::exists(folder / "Surface_2.tif"));
}

// The registered tool, its parameter tree and its interface, as `tlpryx info --json` shows them, are
// reviewed: any change shows up as a difference to the committed inventory.
TEST(ProfileSort_Job, InfoMatchesTheCommittedInventory) {
  const auto result = TlPryxTest::RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppProfileSort"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(PROFILESORT_TESTS_DIR) / "ProfileSortInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: tlpryx info --json ZykAppProfileSort > " << golden.string();
}
