// The completion of a surface on hand-made frames: rows of dropped triggers, the learned object
// length and what the filters may see.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <zApiTest/TempDriveRoot.h>

#include "AlgoFixtures.h"
#include "ProfileFixtures.h"

namespace {

using Nd::Tools::ProfileSortAlgo;
using namespace ProfileSortTesting;

constexpr int32_t kBins = 6;
constexpr int16_t N = kNullZ;

struct Frame {
  int16_t z;
  int64_t encoder;
  uint16_t gate = 0;
};

// Appends the frames (one message each, intensities z / 10) and collects the completed surfaces; sets
// the algorithm up again, with `rowsAtSetUp` rows, whenever it asks.
std::vector<CompletedSurface> Feed(ProfileSortAlgo& algo, const std::vector<Frame>& frames, int32_t rowsAtSetUp) {
  std::vector<CompletedSurface> surfaces;
  for (size_t f = 0; f < frames.size(); ++f) {
    if (algo.reinitRequested) {
      algo.surfaceRows = rowsAtSetUp;
      algo.SetUpRun();
    }
    SmallProfile p;
    p.points = Flat(frames[f].z, 0, kBins);
    p.intensities.assign(kBins, static_cast<uint8_t>(frames[f].z / 10));
    p.encoder = frames[f].encoder;
    p.gate = frames[f].gate;
    algo.Append(Single(p).View());
    if (algo.surfaceComplete) surfaces.push_back(Capture(algo, f));
  }
  return surfaces;
}

void WithDrops(ProfileSortAlgo& algo) {
  algo.dropHandler.SetEnabled(1);
  algo.dropHandler.SetNominalInterval(10);
  algo.dropHandler.SetIntervalTolerance(2);
}

// Heights 100, 110, ... at encoder steps of 10, with `skip` triggers missing before frame `at`.
std::vector<Frame> Steps(size_t count, size_t at = 0, int64_t skip = 0, int64_t encoder = 0, int16_t z = 100) {
  std::vector<Frame> frames;
  for (size_t f = 0; f < count; ++f) {
    if (f == at) encoder += 10 * skip;
    frames.push_back({static_cast<int16_t>(z + 10 * f), encoder});
    encoder += 10;
  }
  return frames;
}

TEST(ProfileSort_SurfaceCompletion, DroppedTriggersInsertNullRowsAndTheNextSurfaceHasItsNormalRows) {
  ProfileSortAlgo algo;
  SmallGrid(algo, kBins, 5);
  algo.gapFillBinYSize = 3; // would fill the inserted row; it is cleared again after the filter
  WithDrops(algo);
  algo.SetUpRun();
  std::vector<Frame> frames = Steps(5, 3, 2);              // two triggers lost before the 4th frame
  const std::vector<Frame> next = Steps(5, 0, 0, 1000, 500); // no losses
  frames.insert(frames.end(), next.begin(), next.end());
  const auto surfaces = Feed(algo, frames, 5);
  ASSERT_EQ(surfaces.size(), 2u);

  const CompletedSurface& first = surfaces[0];
  ASSERT_EQ(first.rows, 7);
  const std::vector<int16_t> column = {100, 110, 120, N, N, 130, 140};
  for (size_t r = 0; r < 7; ++r) {
    EXPECT_EQ(first.At(static_cast<int32_t>(r), 2), column[r]) << r;
    if (column[r] != N) {
      EXPECT_EQ(first.intensities[r * kBins + 2], column[r] / 10) << r;
    }
  }
  EXPECT_EQ(first.intensities.size(), 7u * kBins);
  EXPECT_DOUBLE_EQ(first.sizeY, 7 * 0.5);

  const CompletedSurface& second = surfaces[1];
  EXPECT_EQ(second.rows, 5);
  EXPECT_EQ(second.At(0, 0), 500);
  EXPECT_EQ(second.At(4, 0), 540);
  EXPECT_DOUBLE_EQ(second.sizeY, 5 * 0.5);
  EXPECT_EQ(algo.heights.Rows(), 5u);
  EXPECT_EQ(algo.intensities.Rows(), 5u);
}

std::vector<int16_t> Column(const CompletedSurface& s) {
  std::vector<int16_t> column;
  for (int32_t r = 0; r < s.rows; ++r) column.push_back(s.At(r, 0));
  return column;
}

TEST(ProfileSort_SurfaceCompletion, DroppedTriggersInVariableLengthSurfaces) {
  struct Case {
    const char* name;
    int32_t type;
    std::vector<std::vector<int16_t>> columns;
  };
  const std::vector<Case> cases = {
      // The empty profile that ends a part takes the row before it along (the run's length is
      // subtracted from its row index); the other empty profile is a run longer than the count of 0
      // before any valid one, so the second surface starts without it.
      {"valid profiles", 1, {{100, 110, N, 120, 130, 140}, {100, 110, N, 120, 130, 140}}},
      {"gate", 2, {{100, 110, N, 120, 130, 140, 150}, {100, 110, N, 120, 130, 140, 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSortAlgo algo;
    SmallGrid(algo, kBins, 2);
    algo.surfaceGenerationType = c.type;
    algo.emptyProfileCount = 0;
    algo.maxProfiles = 100;
    WithDrops(algo);
    algo.SetUpRun();
    std::vector<Frame> frames;
    int64_t encoder = 0;
    for (int part = 0; part < 2; ++part) {
      for (Frame f : Steps(6, 2, 1, encoder)) {
        f.gate = 0x0001;
        frames.push_back(f);
        encoder = f.encoder + 10;
      }
      for (int empty = 0; empty < 2; ++empty, encoder += 10) frames.push_back({N, encoder, 0});
    }
    const auto surfaces = Feed(algo, frames, 2);
    ASSERT_EQ(surfaces.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(Column(surfaces[i]), c.columns[i]) << i;
      EXPECT_DOUBLE_EQ(surfaces[i].sizeY, static_cast<double>(c.columns[i].size()) * 0.5) << i;
    }
  }
}

TEST(ProfileSort_SurfaceCompletion, FixedLengthSurfaceLearnsTheObjectLength) {
  ProfileSortAlgo algo;
  SmallGrid(algo, kBins, 40);
  algo.minProfileCount = 10;
  algo.emptyProfileCount = 3;
  algo.SetUpRun();
  std::vector<Frame> frames;
  for (int f = 0; f < 40; ++f) frames.push_back({f >= 5 && f < 25 ? int16_t{100} : N, f * 10});
  Feed(algo, frames, 40);
  EXPECT_DOUBLE_EQ(algo.objectLength, 20 * 0.5); // 20 valid rows between runs of empty ones

  algo.objectLength = 7.0; // a known length is kept
  Feed(algo, frames, 40);
  EXPECT_EQ(algo.objectLength, 7.0);
}

TEST(ProfileSort_SurfaceCompletion, GateClosingFrameDoesNotLeakIntoTheSurface) {
  ProfileSortAlgo algo;
  SmallGrid(algo, kBins, 10);
  algo.surfaceGenerationType = 2;
  algo.averageBinYSize = 1;
  algo.SetUpRun();
  const auto surfaces = Feed(algo, {{1000, 0, 1}, {1000, 10, 1}, {1000, 20, 1}, {4000, 30, 0}}, 10);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0].rows, 3);
  EXPECT_EQ(surfaces[0].At(2, 0), 1000);
  // The buffer rows past the surface hold nothing either.
  for (size_t r = 3; r < algo.heights.Rows(); ++r) EXPECT_EQ(algo.heights.At(r, 0), N) << r;
}

TEST(ProfileSort_SurfaceCompletion, RecordingKeepsOneFinishedFilePerSurface) {
  zApiTest::TempDriveRoot drives;
  const std::string folder = "C:/TlTools/ProfileSort";
  ProfileSortAlgo algo;
  SmallGrid(algo, kBins, 3);
  algo.runningMode = 1;
  algo.maxTimeIntervalEnabled = 1;
  algo.maxTimeInterval = 100.0;
  algo.SetUpRun();
  algo.SetRecordFolder(folder.c_str());
  ASSERT_EQ(algo.runningMode, 1);
  SmallProfile p;
  p.points = Flat(100, 0, kBins);
  for (uint64_t time : {0u, 10u, 20u, 30u, 40u, 1000u, 1010u, 1020u}) {
    p.time = time; // the pause before 1000 discards the unfinished second recording
    algo.Append(Single(p).View());
  }
  const auto files = ListFiles(drives.Native(folder));
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& name : files) EXPECT_NE(name.find("ms.sot"), std::string::npos) << name;
}

} // namespace
