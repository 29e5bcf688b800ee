// The per-frame road on hand-made frames: what is refused at the door, how points reach their bins,
// and when surfaces and parts start and end.
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <zApiTest/TempDriveRoot.h>
#include <TlVision/TlVision.h>

#include "AlgoFixtures.h"
#include "ProfileFixtures.h"

namespace {

using Nd::Tools::ProfileSortAlgo;
using namespace ProfileSortTesting;

constexpr int32_t kBins = 10;
constexpr uint16_t kGate = 0x8000;

std::vector<int16_t> RowOf(const ProfileSortAlgo& algo, int32_t row) {
  const auto r = algo.heights.Row(static_cast<size_t>(row));
  return {r.begin(), r.end()};
}

std::vector<int16_t> Uniform(int16_t z, size_t count = kBins) { return std::vector<int16_t>(count, z); }

// A frame with every bin at height `z`.
SmallProfile FlatProfile(int16_t z, uint64_t time = 0, uint16_t gate = 0, int64_t encoder = 0) {
  SmallProfile p;
  p.points = Flat(z, 0, kBins);
  p.time = time;
  p.gate = gate;
  p.encoder = encoder;
  return p;
}

// A frame without points: an invalid profile.
SmallProfile EmptyProfile(uint64_t time = 0, uint16_t gate = 0) {
  SmallProfile p;
  p.points = {{ProfileSortAlgo::kNullHeight, ProfileSortAlgo::kNullHeight}};
  p.time = time;
  p.gate = gate;
  return p;
}

int64_t AppendProfile(ProfileSortAlgo& algo, const SmallProfile& p) { return algo.Append(Single(p).View()); }

class ProfileSort_AppendRoad : public ::testing::Test {
protected:
  void SetUpAlgo(int32_t rows, int32_t type = 0) {
    SmallGrid(algo, kBins, rows);
    algo.surfaceGenerationType = type;
    algo.SetUpRun();
  }
  ProfileSortAlgo algo;
};

TEST_F(ProfileSort_AppendRoad, FrameThatIsNotProfilesFailsBeforeAnythingChanges) {
  SetUpAlgo(5);
  ASSERT_EQ(AppendProfile(algo, FlatProfile(100)), 0);
  const auto first = RowOf(algo, 0);

  Tl::Object measurement;
  ASSERT_EQ(TvMeasurementMsg_Construct(measurement.Out(), 1.0, 1, nullptr), zOK);
  std::vector<Tl::Object> notAProfile;
  notAProfile.push_back(std::move(measurement));
  EXPECT_TL_THROW(algo.Append(notAProfile), zERROR_PARAMETER, "");

  std::vector<Tl::Object> profileThenOther;
  profileThenOther.push_back(SmallMessage(FlatProfile(200)));
  ASSERT_EQ(TvStringMsg_Construct(measurement.Out(), "x", 1, nullptr), zOK);
  profileThenOther.push_back(std::move(measurement));
  EXPECT_TL_THROW(algo.Append(profileThenOther), zERROR_PARAMETER, "");

  std::vector<Tl::Object> missingFirst(1);
  missingFirst.push_back(SmallMessage(FlatProfile(300)));
  EXPECT_TL_THROW(algo.Append(missingFirst), zERROR_PARAMETER, "");
  EXPECT_TL_THROW(algo.Append({}), zFAIL, "");

  EXPECT_EQ(algo.currentRow, 1);
  EXPECT_EQ(RowOf(algo, 0), first);
  EXPECT_EQ(RowOf(algo, 1), Uniform(kNullZ));
  EXPECT_EQ(algo.surfaceComplete, 0);
}

TEST_F(ProfileSort_AppendRoad, MissingSecondMessageIsSkipped) {
  SetUpAlgo(5);
  std::vector<Tl::Object> frame;
  frame.push_back(SmallMessage(FlatProfile(100)));
  frame.push_back(Tl::Object());
  EXPECT_EQ(algo.Append(frame), 0);
  EXPECT_EQ(RowOf(algo, 0), Uniform(100));
}

TEST_F(ProfileSort_AppendRoad, BadScalesFailTheFrameBeforeAnythingChanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const zPoint3d64f scale : {zPoint3d64f{0.0, 0, 0.001}, zPoint3d64f{-1.0, 0, 0.001}, zPoint3d64f{nan, 0, 0.001},
                                  zPoint3d64f{inf, 0, 0.001}, zPoint3d64f{1.0, 0, 0.0}, zPoint3d64f{1.0, 0, -0.001},
                                  zPoint3d64f{1.0, 0, nan}, zPoint3d64f{1.0, 0, inf}}) {
    SCOPED_TRACE(std::to_string(scale.x) + " / " + std::to_string(scale.z));
    ProfileSortAlgo fresh;
    SmallGrid(fresh, kBins, 5);
    fresh.SetUpRun();
    SmallProfile bad = FlatProfile(100);
    bad.scale = scale;
    EXPECT_TL_THROW(AppendProfile(fresh, bad), zERROR_PARAMETER, "");
    // A bad second message fails the frame too.
    EXPECT_TL_THROW(fresh.Append(Pair(FlatProfile(100), bad).View()), zERROR_PARAMETER, "");
    EXPECT_EQ(fresh.paramsReady, 0);
    EXPECT_EQ(fresh.currentRow, 0);
    EXPECT_EQ(fresh.rowValid[0], 0);
    EXPECT_EQ(AppendProfile(fresh, FlatProfile(100)), 0); // the next good frame is taken normally
    EXPECT_EQ(RowOf(fresh, 0), Uniform(100));
  }
}

TEST_F(ProfileSort_AppendRoad, PointWithNullXOrNullZIsMissing) {
  SmallGrid(algo, kBins, 5);
  algo.xStart = -32768.0; // X count c falls into bin c + 32768: a null X would be bin 0
  algo.minPointCount = 2;
  algo.SetUpRun();
  SmallProfile p;
  const int16_t x3 = -32768 + 3;
  p.points = {{kNullZ, 50}, {x3, 100}, {x3, kNullZ}, {kNullZ, kNullZ}};
  // Only one measured point: not more than the minimum of 2, so the profile is invalid.
  EXPECT_EQ(AppendProfile(algo, p), 0);
  EXPECT_EQ(algo.rowValid[0], 0);
  EXPECT_EQ(RowOf(algo, 0), Uniform(kNullZ));

  p.points.push_back({static_cast<int16_t>(-32768 + 6), 300});
  p.points.push_back({static_cast<int16_t>(-32768 + 6), 300});
  EXPECT_EQ(AppendProfile(algo, p), 1);
  EXPECT_EQ(algo.rowValid[1], 1);
  std::vector<int16_t> want = Uniform(kNullZ);
  want[3] = 100; // the point with a null Z does not pull the bin's mean to -32768
  want[6] = 300;
  EXPECT_EQ(RowOf(algo, 1), want);
}

TEST_F(ProfileSort_AppendRoad, EnoughMeasuredPointsMakeAValidProfile) {
  SmallGrid(algo, kBins, 5);
  algo.minPointCount = 4;
  algo.SetUpRun();
  SmallProfile p;
  p.points = Flat(10, 0, 4);
  AppendProfile(algo, p);
  p.points = Flat(10, 0, 5);
  AppendProfile(algo, p);
  EXPECT_EQ(algo.rowValid[0], 0);
  EXPECT_EQ(algo.rowValid[1], 1);
}

// Frames of more points than one block of the count, with points unmeasured in X, in Z or in both, at
// the edges of the blocks: the frame is valid exactly when it holds more measured points than the
// minimum.
TEST_F(ProfileSort_AppendRoad, MeasuredPointsAreCountedWhereverTheNullsFall) {
  struct Case {
    const char* name;
    std::vector<size_t> nullX, nullZ; // positions in the first message (70 points)
  };
  const std::vector<Case> cases = {
      {"no null", {}, {}},
      {"null X at the blocks' edges", {0, 63, 64, 69}, {}},
      {"null Z at the blocks' edges", {}, {0, 3, 4, 63, 64, 69}},
      {"both null in one point", {5, 66}, {5, 66}},
      {"X and Z null in neighbours", {10, 12}, {11, 13}},
      {"all but one null", {}, [] {
         std::vector<size_t> all;
         for (size_t i = 1; i < 70; ++i) all.push_back(i);
         return all;
       }()},
  };
  SmallGrid(algo, kBins, 5);
  algo.SetUpRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallProfile first;
    // Coordinates one count from null, and 0, are measured.
    for (size_t i = 0; i < 70; ++i)
      first.points.push_back({static_cast<int16_t>(i % 3 == 0 ? -32767 : i % 3 == 1 ? 0 : 32767),
                              static_cast<int16_t>(i % 2 == 0 ? -32767 : 0)});
    for (const size_t i : c.nullX) first.points[i].x = kNullZ;
    for (const size_t i : c.nullZ) first.points[i].y = kNullZ;
    SmallProfile second;
    second.points = {{1, 5}, {kNullZ, 5}, {2, kNullZ}};
    int32_t measured = 1; // the second message's first point
    for (const zPoint16s& p : first.points) measured += p.x != kNullZ && p.y != kNullZ;
    const FrameMessages frame = Pair(first, second);
    algo.minPointCount = measured - 1;
    EXPECT_TRUE(algo.HasEnoughPoints(frame.View()));
    algo.minPointCount = measured;
    EXPECT_FALSE(algo.HasEnoughPoints(frame.View()));
  }
}

// Each bin's cell holds the kept points of the first message in message order, then those of the
// second, whether the frame's points come in X order (merged as they come) or not (sorted).
TEST_F(ProfileSort_AppendRoad, PointsReachTheirCellsInMessageOrderWhateverTheirXOrder) {
  struct Case {
    const char* name;
    std::vector<zPoint16s> first, second; // no second message when empty
    bool firstIntensities, secondIntensities;
  };
  const std::vector<Case> cases = {
      {"in X order, nulls between", {{0, 10}, {0, 11}, {2, 12}, {kNullZ, kNullZ}, {5, 13}, {9, 14}},
       {{0, 20}, {1, 21}, {2, 22}, {2, kNullZ}, {2, 23}, {9, 24}}, true, true},
      {"the first message falls back at its start", {{3, 10}, {1, 11}, {4, 12}}, {{1, 20}, {4, 21}}, false, false},
      {"the first message falls back at its end", {{1, 10}, {4, 11}, {2, 12}}, {{1, 20}, {4, 21}}, true, false},
      {"the second message falls back in its middle", {{1, 10}, {6, 11}}, {{1, 20}, {6, 21}, {5, 22}, {7, 23}},
       false, true},
      {"the second message ends below the first's points", {{2, 10}, {6, 11}}, {{1, 20}, {7, 21}, {0, 22}}, true,
       true},
      {"a fall back past a point outside the bins", {{3, 10}, {12, 11}, {2, 12}}, {{5, 20}}, false, false},
      {"one message out of order", {{5, 1}, {5, 2}, {4, 3}, {5, 4}}, {}, true, false},
      {"one message in order", {{0, 1}, {4, 2}, {4, 3}, {9, 4}}, {}, false, false},
      {"points outside the bins and null Z kept out", {{-1, 5}, {3, kNullZ}, {3, 7}, {10, 5}}, {{3, 8}, {12, 1}},
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSortAlgo fresh;
    SmallGrid(fresh, kBins, 5);
    fresh.SetUpRun();
    SmallProfile first, second;
    first.points = c.first;
    second.points = c.second;
    // Intensities that tell every point apart: 100 x message + index + 1.
    for (size_t i = 0; c.firstIntensities && i < c.first.size(); ++i) first.intensities.push_back(static_cast<uint8_t>(1 + i));
    for (size_t i = 0; c.secondIntensities && i < c.second.size(); ++i)
      second.intensities.push_back(static_cast<uint8_t>(101 + i));
    const FrameMessages frame = c.second.empty() ? Single(first) : Pair(first, second);
    fresh.minPointCount = 0;
    fresh.Append(frame.View());

    // What each cell should hold, point by point: height, intensity, first message or not.
    std::vector<std::vector<std::tuple<int16_t, uint8_t, uint8_t>>> want(kBins);
    for (const SmallProfile* m : {&first, &second}) {
      for (size_t i = 0; i < m->points.size(); ++i) {
        const zPoint16s p = m->points[i];
        if (p.x < 0 || p.x >= kBins || p.y == kNullZ) continue;
        want[static_cast<size_t>(p.x)].emplace_back(p.y, m->intensities.empty() ? 0 : m->intensities[i],
                                                    m == &first ? 1 : 0);
      }
    }
    for (size_t b = 0; b < kBins; ++b) {
      std::vector<std::tuple<int16_t, uint8_t, uint8_t>> got;
      for (const Nd::Tools::PointRecord& p : fresh.cells.Cell(0, b))
        got.emplace_back(p.height, p.intensity, p.firstMessage);
      EXPECT_EQ(got, want[b]) << "bin " << b;
    }
  }
}

TEST_F(ProfileSort_AppendRoad, BinPositionIsTestedAsADoubleBeforeItIsConverted) {
  struct Case {
    const char* name;
    double offsetX, scaleX;
    int16_t x;
    int32_t bin; // -1: dropped
  };
  const std::vector<Case> cases = {
      {"-0.5 rounds to -1", -0.5, 1.0, 0, -1},
      {"-0.49 rounds into bin 0", -0.49, 1.0, 0, 0},
      {"9.49 is the last bin", 0.49, 1.0, 9, 9},
      {"9.5 rounds to 10", 0.5, 1.0, 9, -1},
      {"far beyond 32 bits", 0.0, 1e30, 5, -1},
      {"far below 32 bits", 0.0, 1e30, -5, -1},
      {"huge offset", 1e300, 1.0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSortAlgo fresh;
    SmallGrid(fresh, kBins, 2);
    fresh.SetUpRun();
    SmallProfile p;
    p.points = {{c.x, 77}};
    p.offset = {c.offsetX, 0, 0};
    p.scale = {c.scaleX, 0, 0.001};
    AppendProfile(fresh, p);
    std::vector<int16_t> want = Uniform(kNullZ);
    if (c.bin >= 0) want[static_cast<size_t>(c.bin)] = 77;
    EXPECT_EQ(RowOf(fresh, 0), want);
  }
}

TEST_F(ProfileSort_AppendRoad, FixedLengthOfOneRowCompletesEveryFrame) {
  SetUpAlgo(1);
  for (int16_t z : {10, 20, 30}) {
    EXPECT_EQ(AppendProfile(algo, FlatProfile(z)), 0);
    EXPECT_EQ(algo.surfaceComplete, 1);
    EXPECT_EQ(algo.resultRows, 1);
    EXPECT_EQ(RowOf(algo, 0), Uniform(z));
  }
}

TEST_F(ProfileSort_AppendRoad, FixedLengthCompletesAfterItsRowsAndOnlyThen) {
  SetUpAlgo(3);
  std::vector<int32_t> complete;
  std::vector<int64_t> answers;
  for (int16_t f = 0; f < 7; ++f) {
    answers.push_back(AppendProfile(algo, FlatProfile(static_cast<int16_t>(100 * f))));
    complete.push_back(algo.surfaceComplete);
    if (algo.surfaceComplete) {
      EXPECT_EQ(RowOf(algo, 0), Uniform(static_cast<int16_t>(100 * (f - 2))));
      EXPECT_EQ(RowOf(algo, 2), Uniform(static_cast<int16_t>(100 * f)));
    }
  }
  EXPECT_EQ(answers, (std::vector<int64_t>{0, 1, 2, 0, 1, 2, 0}));
  EXPECT_EQ(complete, (std::vector<int32_t>{0, 0, 1, 0, 0, 1, 0}));
}

// The dropped frame's answer 0 equals resultRows - 1 of a one-row buffer: only the flag tells.
TEST_F(ProfileSort_AppendRoad, DroppedFrameAnswerIsNoCompletion) {
  SetUpAlgo(1, 1);
  algo.maxProfiles = 0;
  EXPECT_EQ(AppendProfile(algo, FlatProfile(10)), 0);
  EXPECT_EQ(algo.resultRows - 1, 0);
  EXPECT_EQ(algo.surfaceComplete, 0);

  ProfileSortAlgo gated;
  SmallGrid(gated, kBins, 1);
  gated.surfaceGenerationType = 2;
  gated.SetUpRun();
  EXPECT_EQ(AppendProfile(gated, FlatProfile(10)), 0); // outside the gate
  EXPECT_EQ(gated.surfaceComplete, 0);
}

TEST_F(ProfileSort_AppendRoad, GrowingTheRowCapacityAddsAtLeastOneRow) {
  SetUpAlgo(1, 1);
  algo.maxProfiles = 100;
  std::vector<int32_t> capacities;
  for (int16_t f = 0; f < 9; ++f) {
    EXPECT_EQ(AppendProfile(algo, FlatProfile(static_cast<int16_t>(f + 1))), f);
    capacities.push_back(algo.rowCapacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{2, 3, 4, 6, 6, 9, 9, 9, 13}));
  for (int16_t f = 0; f < 9; ++f) EXPECT_EQ(RowOf(algo, f), Uniform(static_cast<int16_t>(f + 1))) << f;
  EXPECT_EQ(algo.heights.Rows(), 13u);
  EXPECT_EQ(algo.surfaceComplete, 0);
  EXPECT_EQ(algo.surfaceRows, 1) << "growth leaves the configured row count alone";
}

TEST_F(ProfileSort_AppendRoad, RefusedGrowthLeavesTheRowCountAsItWas) {
  SetUpAlgo(4, 1);
  algo.maxProfiles = INT32_MAX;
  algo.rowCapacity = ProfileSortAlgo::kMaxSurfaceCells / kBins; // the next growth is refused
  algo.currentRow = algo.rowCapacity;
  Tl::Testing::LogCapture log;
  EXPECT_TL_THROW(algo.GrowRows(), zERROR_PARAMETER, "");
  EXPECT_EQ(algo.rowCapacity, ProfileSortAlgo::kMaxSurfaceCells / kBins);
  EXPECT_EQ(algo.heights.Rows(), 4u);
}

// 100 valid rows, then 30 empty ones with an empty-profile count of 20.
TEST_F(ProfileSort_AppendRoad, ValidProfilesSurfaceEndsAfterTheEmptyRun) {
  SetUpAlgo(1000, 1);
  algo.emptyProfileCount = 20;
  std::vector<size_t> completedAt;
  for (size_t f = 0; f < 130; ++f) {
    const int64_t answer = AppendProfile(algo, f < 100 ? FlatProfile(static_cast<int16_t>(f)) : EmptyProfile());
    if (algo.surfaceComplete) {
      completedAt.push_back(f);
      EXPECT_EQ(answer, algo.resultRows - 1);
      EXPECT_EQ(algo.resultRows, 99); // row index 120 minus the run of 21
      EXPECT_EQ(algo.surfaceRows, 1000) << "the configured row count stays";
      for (int32_t r = 0; r < 99; ++r) EXPECT_EQ(RowOf(algo, r), Uniform(static_cast<int16_t>(r))) << r;
    }
  }
  EXPECT_EQ(completedAt, (std::vector<size_t>{120}));
  // The rest of the run starts the next surface, which waits for a valid profile.
  EXPECT_EQ(algo.currentRow, 9);
}

// The buffers of a surface are cleared row by row as it reaches them: nothing of an older surface shows
// through, neither in the bins a row leaves empty nor in the rows after a surface that ends early.
TEST_F(ProfileSort_AppendRoad, NothingOfAnOlderSurfaceShowsThrough) {
  SetUpAlgo(6, 1);
  algo.emptyProfileCount = 1;
  const auto profile = [](int16_t z, int32_t bins, uint8_t intensity) {
    SmallProfile p;
    p.points = Flat(z, 0, bins);
    p.intensities.assign(p.points.size(), intensity);
    return p;
  };
  SmallProfile empty = EmptyProfile();
  empty.intensities = {0};
  for (int f = 0; f < 5; ++f) AppendProfile(algo, profile(7, kBins, 200));
  for (int f = 0; f < 2; ++f) AppendProfile(algo, empty);
  ASSERT_EQ(algo.surfaceComplete, 1);

  constexpr int32_t kHalf = kBins / 2;
  for (int f = 0; f < 2; ++f) AppendProfile(algo, profile(5, kHalf, 100));
  for (int f = 0; f < 2; ++f) AppendProfile(algo, empty);
  ASSERT_EQ(algo.surfaceComplete, 1);
  ASSERT_TRUE(algo.hasIntensity);
  ASSERT_EQ(algo.intensities.Rows(), algo.heights.Rows());
  for (size_t r = 0; r < algo.heights.Rows(); ++r) {
    for (int32_t b = 0; b < kBins; ++b) {
      const bool inSurface = r < 2 && b < kHalf; // the rows of its two valid profiles
      const auto bin = static_cast<size_t>(b);
      EXPECT_EQ(algo.heights.Row(r)[bin], inSurface ? 5 : kNullZ) << r << ", " << b;
      EXPECT_EQ(algo.intensities.Row(r)[bin], inSurface ? 100 : 0) << r << ", " << b;
    }
  }
}

// Frames given as a string: 'v' a valid profile (height: its index in the string), '.' an empty one.
// Answers the surfaces completed.
std::vector<CompletedSurface> RunParts(ProfileSortAlgo& algo, const std::string& frames,
                                       std::vector<int64_t>* answers = nullptr) {
  std::vector<CompletedSurface> surfaces;
  for (size_t f = 0; f < frames.size(); ++f) {
    const int64_t answer =
        AppendProfile(algo, frames[f] == 'v' ? FlatProfile(static_cast<int16_t>(f)) : EmptyProfile());
    if (answers) answers->push_back(answer);
    if (algo.surfaceComplete) surfaces.push_back(Capture(algo, f));
  }
  return surfaces;
}

// A part too long for the most rows is dropped whole: its tail is not sent as a part of its own.
TEST_F(ProfileSort_AppendRoad, ValidProfilesPartTooLongIsDroppedWhole) {
  SetUpAlgo(4, 1);
  algo.maxProfiles = 6;
  algo.emptyProfileCount = 2;
  Tl::Testing::LogCapture log;
  std::vector<int64_t> answers;
  //                                     0         1         2
  //                                     0123456789012345678901234
  const auto surfaces = RunParts(algo, "vvvvvvvvvv.v...vvv...", &answers);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0].frame, 20u);
  EXPECT_EQ(surfaces[0].At(0, 0), 15); // the part after the long one, alone
  EXPECT_EQ(surfaces[0].rows, 2);      // row 5 minus the run of 3 (the last valid row goes with it)
  EXPECT_EQ(std::vector<int64_t>(answers.begin(), answers.begin() + 16),
            (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].level, Tl::Logging::LevelUserError);
  EXPECT_TRUE(log.Contains("dropped after 6 rows")) << log.Records()[0].text;
}

TEST_F(ProfileSort_AppendRoad, PauseEndsADroppedPart) {
  SetUpAlgo(4, 1);
  algo.maxProfiles = 5;
  algo.emptyProfileCount = 2;
  algo.maxTimeIntervalEnabled = 1;
  algo.maxTimeInterval = 100.0;
  Tl::Testing::LogCapture log;
  uint64_t time = 0;
  for (int f = 0; f < 7; ++f) AppendProfile(algo, FlatProfile(1, time += 10));
  EXPECT_EQ(algo.partAbandoned, 1);
  // The next part comes after a pause, without a run of empty profiles between.
  time += 1000;
  for (int16_t z : {20, 21}) EXPECT_EQ(AppendProfile(algo, FlatProfile(z, time += 10)), z - 20);
  for (int f = 0; f < 3; ++f) AppendProfile(algo, EmptyProfile(time += 10));
  ASSERT_EQ(algo.surfaceComplete, 1);
  EXPECT_EQ(RowOf(algo, 0), Uniform(20));
}

// After a long idle time, the empty rows before a part restart the surface whenever there are more of
// them than a part may end with: the part is not cut by the most rows, and no surface starts with more
// than that many empty rows.
TEST_F(ProfileSort_AppendRoad, LongLeadInOfEmptyProfilesRestartsTheSurface) {
  SetUpAlgo(4, 1);
  algo.maxProfiles = 20;
  algo.emptyProfileCount = 3;
  Tl::Testing::LogCapture log;
  const std::string frames = std::string(50, '.') + std::string(10, 'v') + std::string(4, '.');
  const auto surfaces = RunParts(algo, frames);
  ASSERT_EQ(surfaces.size(), 1u);
  // 50 = 12 restarts of 4 rows + 2 rows kept before the part.
  EXPECT_EQ(surfaces[0].rows, 11); // row 15 minus the run of 4
  EXPECT_EQ(surfaces[0].At(0, 0), kNullZ);
  EXPECT_EQ(surfaces[0].At(1, 0), kNullZ);
  for (int32_t r = 2; r < 11; ++r) EXPECT_EQ(surfaces[0].At(r, 0), 48 + r) << r;
  EXPECT_EQ(log.Count(), 0u); // nothing was dropped
}

// The rows dropped with a restart leave nothing in the recording of the surface that follows.
TEST(ProfileSort_AppendRoadRecording, RestartAfterEmptyLeadInRemovesItsRecording) {
  const auto recorded = [](const std::string& frames) -> uintmax_t {
    zApiTest::TempDriveRoot drives;
    const std::string folder = "C:/TlTools/ProfileSort";
    ProfileSortAlgo algo;
    SmallGrid(algo, kBins, 4);
    algo.surfaceGenerationType = 1;
    algo.emptyProfileCount = 2;
    algo.runningMode = 1;
    algo.SetUpRun();
    algo.SetRecordFolder(folder.c_str());
    EXPECT_EQ(algo.runningMode, 1);
    const auto surfaces = RunParts(algo, frames);
    EXPECT_EQ(surfaces.size(), 1u);
    const auto files = ProfileSortTesting::ListFiles(drives.Native(folder));
    EXPECT_EQ(files.size(), 1u);
    if (files.size() != 1) return 0;
    EXPECT_NE(files[0].find("ms.sot"), std::string::npos) << files[0];
    return std::filesystem::file_size(std::filesystem::path(drives.Native(folder)) / files[0]);
  };
  // Six empty rows restart the surface twice; the row after them and the part are recorded.
  EXPECT_EQ(recorded("......" ".vv..."), recorded(".vv..."));
}

TEST_F(ProfileSort_AppendRoad, FixedLengthEmptyRunOnlyStartsANewPart) {
  SetUpAlgo(8);
  algo.emptyProfileCount = 1;
  for (int f = 0; f < 3; ++f) AppendProfile(algo, FlatProfile(5));
  const int32_t settled = algo.goodMaskRow;
  EXPECT_NE(settled, Nd::Tools::IndexRange::InvalidIndex);
  for (int f = 0; f < 2; ++f) AppendProfile(algo, EmptyProfile());
  EXPECT_EQ(algo.goodMaskRow, Nd::Tools::IndexRange::InvalidIndex); // a new part
  EXPECT_EQ(algo.surfaceComplete, 0);
  for (int f = 0; f < 3; ++f) AppendProfile(algo, FlatProfile(5));
  EXPECT_EQ(algo.surfaceComplete, 1);
  EXPECT_EQ(algo.resultRows, 8);
}

struct GateFrame {
  bool active;
  int16_t z;
};

std::vector<CompletedSurface> RunGate(ProfileSortAlgo& algo, const std::vector<GateFrame>& frames, int32_t rowsAtSetUp,
                                      std::vector<int64_t>* answers = nullptr) {
  std::vector<CompletedSurface> surfaces;
  for (size_t f = 0; f < frames.size(); ++f) {
    if (algo.reinitRequested) {
      algo.surfaceRows = rowsAtSetUp;
      algo.SetUpRun();
    }
    const int64_t answer = AppendProfile(algo, FlatProfile(frames[f].z, 0, frames[f].active ? kGate : 0));
    if (answers) answers->push_back(answer);
    if (algo.surfaceComplete) surfaces.push_back(Capture(algo, f));
  }
  return surfaces;
}

TEST_F(ProfileSort_AppendRoad, GatedSurfaceHoldsTheFramesWhileTheGateIsActive) {
  SetUpAlgo(2, 2);
  algo.maxProfiles = 100;
  std::vector<int64_t> answers;
  const std::vector<GateFrame> frames = {{false, 1}, {false, 2}, {true, 10}, {true, 11}, {true, 12},
                                         {true, 13}, {false, 3}, {false, 4}, {true, 20}, {false, 5}};
  const auto surfaces = RunGate(algo, frames, 2, &answers);
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[0].rows, 4);
  EXPECT_EQ(surfaces[0].frame, 6u);
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(surfaces[0].At(r, 3), 10 + r);
  EXPECT_EQ(surfaces[1].rows, 1);
  EXPECT_EQ(surfaces[1].At(0, 0), 20);
  EXPECT_EQ(answers, (std::vector<int64_t>{0, 0, 0, 1, 2, 3, 3, 0, 0, 0}));
  // Each gated surface asks for the set-up that restores the row capacity.
  EXPECT_EQ(algo.reinitRequested, 1);
}

// With the request left set, a tool that went back to fixed length would set up before every frame
// and never complete a surface.
TEST_F(ProfileSort_AppendRoad, ReinitRequestOfAGatedSurfaceIsClearedBySetUp) {
  SetUpAlgo(5, 2);
  RunGate(algo, {{true, 1}, {true, 2}, {false, 3}}, 5);
  ASSERT_EQ(algo.reinitRequested, 1);
  algo.surfaceGenerationType = 0;
  algo.surfaceRows = 2;
  algo.SetUpRun();
  EXPECT_EQ(algo.reinitRequested, 0);
  const auto surfaces = RunGate(algo, {{false, 7}, {false, 8}, {false, 9}, {false, 10}}, 2);
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[1].At(1, 0), 10);
}

TEST_F(ProfileSort_AppendRoad, AfterAnAbandonedGatedPartFramesWaitForTheGateToClose) {
  SetUpAlgo(2, 2);
  algo.maxProfiles = 3;
  std::vector<int64_t> answers;
  const std::vector<GateFrame> frames = {{true, 10}, {true, 11}, {true, 12}, {true, 13}, {true, 14},
                                         {true, 15}, {false, 1}, {true, 30}, {true, 31}, {false, 2}};
  const auto surfaces = RunGate(algo, frames, 2, &answers);
  // The remainder of the long part (13..15) is not a part of its own, and no empty surface is sent.
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0].rows, 2);
  EXPECT_EQ(surfaces[0].At(0, 0), 30);
  EXPECT_EQ(surfaces[0].At(1, 0), 31);
  EXPECT_EQ(answers, (std::vector<int64_t>{0, 1, 2, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(ProfileSort_AppendRoad, GateClosingRightAfterARestartSendsNoEmptySurface) {
  SetUpAlgo(4, 2);
  algo.maxTimeIntervalEnabled = 1;
  algo.maxTimeInterval = 100.0;
  AppendProfile(algo, FlatProfile(1, 0, kGate));
  AppendProfile(algo, FlatProfile(2, 10, kGate));
  // A long pause restarts the surface at this very frame, which also finds the gate closed.
  EXPECT_EQ(AppendProfile(algo, FlatProfile(3, 1000, 0)), 0);
  EXPECT_EQ(algo.surfaceComplete, 0);
  EXPECT_GE(algo.resultRows, 1);
  // The next part opens the gate again and completes normally.
  AppendProfile(algo, FlatProfile(4, 1010, kGate));
  AppendProfile(algo, FlatProfile(5, 1020, 0));
  EXPECT_EQ(algo.surfaceComplete, 1);
  EXPECT_EQ(algo.resultRows, 1);
  EXPECT_EQ(RowOf(algo, 0), Uniform(4));
}

TEST_F(ProfileSort_AppendRoad, LongPauseDiscardsTheRowsInProgress) {
  SetUpAlgo(3);
  algo.maxTimeIntervalEnabled = 1;
  algo.maxTimeInterval = 100.0;
  AppendProfile(algo, FlatProfile(1, 0));
  AppendProfile(algo, FlatProfile(2, 50));
  EXPECT_EQ(AppendProfile(algo, FlatProfile(3, 151)), 0); // 101 after the previous frame
  AppendProfile(algo, FlatProfile(4, 251));               // exactly 100: no restart
  AppendProfile(algo, FlatProfile(5, 300));
  ASSERT_EQ(algo.surfaceComplete, 1);
  EXPECT_EQ(RowOf(algo, 0), Uniform(3));
  EXPECT_EQ(RowOf(algo, 2), Uniform(5));
}

TEST_F(ProfileSort_AppendRoad, WithoutTheTimeLimitAPauseAfterACompletedSurfaceRestarts) {
  SetUpAlgo(2);
  algo.maxTimeInterval = 100.0; // the limit is off, but still checked once after each surface
  AppendProfile(algo, FlatProfile(1, 0));
  AppendProfile(algo, FlatProfile(2, 10));
  ASSERT_EQ(algo.surfaceFinished, 1);
  AppendProfile(algo, FlatProfile(3, 20));
  AppendProfile(algo, FlatProfile(4, 500)); // too long after the surface: row 1 is thrown away
  EXPECT_EQ(algo.surfaceFinished, 0);
  EXPECT_EQ(algo.currentRow, 1);
  EXPECT_EQ(RowOf(algo, 0), Uniform(4));
  AppendProfile(algo, FlatProfile(5, 5000)); // no completed surface since: no check
  EXPECT_EQ(algo.surfaceComplete, 1);
}

} // namespace
