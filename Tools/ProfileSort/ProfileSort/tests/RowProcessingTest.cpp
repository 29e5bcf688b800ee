// The steps of the row pipeline on small hand-made rows.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <zApi/zArray.h>

#include "AlgoFixtures.h"

namespace {

using Nd::Tools::IndexRange;
using Nd::Tools::PointRecord;
using Nd::Tools::ProfileSortAlgo;
using namespace ProfileSortTesting;

constexpr int16_t N = kNullZ;

// One point of a cell: bin, height, intensity, from the first message or not.
struct P {
  uint32_t bin;
  int16_t z;
  uint8_t intensity = 0;
  uint8_t first = 1;
};

// A small grid set up and with its counts derived from a frame of `messages` messages (Z counts of
// 1 µm: the 0.4 mm mask tolerance is 400 counts, the 0.1 mm reference tolerance 100).
void Ready(ProfileSortAlgo& algo, int32_t bins, int32_t rows = 4, size_t messages = 1, bool intensities = false,
           int32_t mode = 0) {
  SmallGrid(algo, bins, rows);
  algo.preferExposureMode = mode;
  algo.SetUpRun();
  SmallProfile p;
  p.points = Flat(0, 0, 1);
  if (intensities) p.intensities = {1};
  algo.CalculateParamsOnce(messages == 1 ? Single(p).View() : Pair(p, p).View());
}

// Stores the points as the row's cells and loads them into the working lists (row nulled).
void Put(ProfileSortAlgo& algo, int32_t row, const std::vector<P>& points) {
  std::vector<PointRecord> records;
  std::vector<uint32_t> bins;
  for (const P& p : points) {
    records.push_back({p.z, p.intensity, p.first});
    bins.push_back(p.bin);
  }
  algo.cells.AssignRow(static_cast<size_t>(row), records, bins);
  algo.ResetForReprocessing(row);
}

std::vector<int16_t> RowOf(const ProfileSortAlgo& algo, int32_t row) {
  const auto r = algo.heights.Row(static_cast<size_t>(row));
  return {r.begin(), r.end()};
}

std::vector<uint8_t> IntensitiesOf(const ProfileSortAlgo& algo, int32_t row) {
  const auto r = algo.intensities.Row(static_cast<size_t>(row));
  return {r.begin(), r.end()};
}

void SetRow(ProfileSortAlgo& algo, int32_t row, const std::vector<int16_t>& heights) {
  std::copy(heights.begin(), heights.end(), algo.heights.Row(static_cast<size_t>(row)).begin());
}

std::vector<int16_t> ListHeights(const ProfileSortAlgo& algo, size_t bin) {
  std::vector<int16_t> heights;
  for (const PointRecord& p : algo.binLists.Items(bin)) heights.push_back(p.height);
  return heights;
}

int16_t* Items16(const Tl::Object& array) { return static_cast<int16_t*>(zArray1_Data(array.Get())); }

TEST(ProfileSort_BaseProfile, BinsWhosePointsAgreeAreAveraged) {
  ProfileSortAlgo algo;
  Ready(algo, 8);
  Put(algo, 0, {{0, 500},
                {1, 1000}, {1, 1100},          // exactly the reference tolerance apart: agree
                {2, 1000}, {2, 1101},          // one count more: left for the multi-entry step
                {3, -3}, {3, -4},              // -3.5 rounds away from zero
                {4, 3}, {4, 4},
                {5, 10}, {5, 11}, {5, 11}});
  algo.CreateBaseProfile(0);
  EXPECT_EQ(RowOf(algo, 0), (std::vector<int16_t>{500, 1050, N, -4, 4, 11, N, N}));
}

TEST(ProfileSort_BaseProfile, ReferenceToleranceOfZeroLeavesSharedBinsOpen) {
  ProfileSortAlgo algo;
  algo.referenceZTol = 0.0;
  Ready(algo, 4);
  Put(algo, 0, {{0, 7}, {1, 5}, {1, 5}});
  algo.CreateBaseProfile(0);
  EXPECT_EQ(RowOf(algo, 0), (std::vector<int16_t>{7, N, N, N}));
}

TEST(ProfileSort_BaseProfile, AgreeingExposuresFollowThePreference) {
  struct Case {
    int32_t mode;
    int16_t height;
  };
  for (const Case& c : {Case{0, 1025}, Case{1, 1000}, Case{2, 1050}}) {
    SCOPED_TRACE(c.mode);
    ProfileSortAlgo algo;
    Ready(algo, 3, 4, 2, false, c.mode);
    // Bin 0 is seen by both exposures, 0.05 mm apart; the low exposure's points come first.
    Put(algo, 0, {{0, 1000, 0, 1}, {0, 1000, 0, 1}, {0, 1050, 0, 0}, {0, 1050, 0, 0}, {1, 900, 0, 1}, {2, 900, 0, 1}});
    algo.CreateBaseProfile(0);
    EXPECT_EQ(algo.heights.At(0, 0), c.height);
  }
}

TEST(ProfileSort_BaseProfile, LoneBinsOfTheOtherExposureAreDropped) {
  ProfileSortAlgo algo;
  Ready(algo, 20, 4, 2, false, 1); // preferring the low exposure, the first message
  std::vector<P> points;
  for (uint32_t b : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 12u}) points.push_back({b, 100, 0, 1});
  // Bin 5 alone between bins with low-exposure points; bins 8 and 11 a run of two across empty bins;
  // bin 14 a run still open at the end of the row.
  for (uint32_t b : {5u, 8u, 11u, 14u}) points.push_back({b, 200, 0, 0});
  Put(algo, 0, points);
  algo.CreateBaseProfile(0);
  const auto row = RowOf(algo, 0);
  EXPECT_EQ(row[5], N);
  EXPECT_EQ(algo.binLists.Count(5), 0u);
  EXPECT_EQ(row[8], 200);
  EXPECT_EQ(row[11], 200);
  EXPECT_EQ(row[14], 200);
  EXPECT_EQ(row[4], 100);
  const int8_t* marks = static_cast<const int8_t*>(zArray1_Data(algo.exposureMarks.Get()));
  EXPECT_EQ(marks[8], 1);
  EXPECT_EQ(marks[4], 0);
}

TEST(ProfileSort_BaseProfile, IntensitiesAreBlendedAcrossExposuresWhenPreferringLow) {
  ProfileSortAlgo algo;
  algo.lowIntensityFactor = 0.5;
  Ready(algo, 4, 4, 2, true, 1);
  ASSERT_EQ(algo.lowIntensityFactor, 0.5);
  Put(algo, 0, {{0, 10, 100, 1}, {1, 10, 200, 0}, {2, 10, 40, 1}, {2, 10, 80, 0}});
  algo.CreateBaseProfile(0);
  // 0.5 x 100 + 0.5 x (no other yet) + 0.5; 0.5 x 100 + 0.5 x 200 + 0.5; the means 40 and 80.
  EXPECT_EQ(IntensitiesOf(algo, 0), (std::vector<uint8_t>{50, 150, 60, 0}));
  Put(algo, 1, {{0, 10, 10, 1}});
  algo.CreateBaseProfile(1);
  EXPECT_EQ(algo.intensities.At(1, 0), 50); // a low-exposure point takes the row before's intensity
}

// One algorithm through factors one after another: each blend must use its own factor, clamped into
// 0..255, whatever the factor before it.
TEST(ProfileSort_BaseProfile, BlendFollowsTheFactorOfEachPass) {
  struct Case {
    double factor;
    uint8_t low, high, blended;
  };
  const Case cases[] = {
      {0.5, 100, 200, 150},  // 50 + 100 + 0.5
      {0.25, 100, 200, 175}, // 25 + 150 + 0.5
      {0.5, 100, 200, 150},  // back to a factor seen before
      {1.5, 200, 100, 250},  // 300 - 50 + 0.5
      {1.5, 250, 10, 255},   // past the top
      {-1.0, 100, 50, 0},    // 0.5, truncated
      {-1.0, 10, 200, 255},
      {-2.0, 200, 0, 0},     // below 0
      {std::nan(""), 100, 200, 0},
      {1.0, 0, 255, 0},      // 0 + 0 x 255 + 0.5
  };
  ProfileSortAlgo algo;
  algo.lowIntensityFactor = 0.5;
  Ready(algo, 4, 4, 2, true, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.factor << ": " << int{c.low} << ", " << int{c.high});
    algo.lowIntensityFactor = c.factor;
    Put(algo, 0, {{2, 10, c.low, 1}, {2, 10, c.high, 0}});
    algo.CreateBaseProfile(0);
    EXPECT_EQ(algo.intensities.At(0, 2), c.blended);
    EXPECT_EQ(algo.heights.At(0, 2), 10);
  }
}

TEST(ProfileSort_BaseProfile, IntensitiesWithoutBlendingAreTheMeanOfTheKeptPoints) {
  ProfileSortAlgo algo;
  Ready(algo, 3, 4, 2, true);
  Put(algo, 0, {{0, 10, 40, 1}, {0, 10, 81, 0}, {1, 20, 7, 1}});
  algo.CreateBaseProfile(0);
  EXPECT_EQ(IntensitiesOf(algo, 0), (std::vector<uint8_t>{61, 7, 0}));
}

class ProfileSort_DynamicMask : public ::testing::Test {
protected:
  void SetUp() override {
    Ready(algo, 20, 12); // estimates need more than 4 / 2 reference heights on each side
    algo.startPhase = 0;
    reference.assign(20, 1000);
  }
  ProfileSortAlgo algo;
  std::vector<int16_t> reference;
};

TEST_F(ProfileSort_DynamicMask, PointsOutsideTheBandAroundTheReferenceGo) {
  reference[10] = N; // four heights left, three right: estimated from the line
  reference[15] = reference[16] = N; // two heights right of bin 15, not more than 4 / 2: no estimate
  Put(algo, 1, {{3, 1400}, {3, 1401}, {3, 600}, {3, 599}, {10, 1000}, {10, 2000}, {15, 5000}});
  algo.ApplyDynamicMask(reference, 1, false, 0);
  EXPECT_EQ(ListHeights(algo, 3), (std::vector<int16_t>{1400, 600}));
  EXPECT_EQ(ListHeights(algo, 10), (std::vector<int16_t>{1000}));
  EXPECT_EQ(ListHeights(algo, 15), (std::vector<int16_t>{5000}));
}

TEST_F(ProfileSort_DynamicMask, BackwardPassesUseTheAsymmetricBandOutsideTheCorners) {
  Put(algo, 1, {{3, 1600}, {3, 1601}, {3, 600}, {3, 599}, {8, 1600}, {8, 1401}});
  algo.startCornerRange = {7, 9}; // row 8 is inside
  algo.ApplyDynamicMask(reference, 1, false, 1);
  EXPECT_EQ(ListHeights(algo, 3), (std::vector<int16_t>{1600, 600}));
  Put(algo, 8, {{3, 1401}, {3, 1400}});
  algo.ApplyDynamicMask(reference, 8, false, 1);
  EXPECT_EQ(ListHeights(algo, 3), (std::vector<int16_t>{1400}));
}

TEST_F(ProfileSort_DynamicMask, ReprocessingClearsUnreferencedBinsBeforeTheStartJump) {
  std::fill(reference.begin() + 4, reference.begin() + 8, N); // no estimate for bin 4
  algo.startPhase = 1;
  algo.startJumpRow = 6;
  Put(algo, 5, {{4, 3000}, {5, 1000}});
  algo.ApplyDynamicMask(reference, 5, true, 1); // lastValid is null too
  EXPECT_EQ(algo.binLists.Count(4), 0u);
  Put(algo, 6, {{4, 3000}});
  algo.ApplyDynamicMask(reference, 6, true, 1);
  EXPECT_EQ(algo.binLists.Count(4), 1u);
}

TEST(ProfileSort_MaskBands, DroppedWhileSummingLeaveWhatTheMaskLeaves) {
  // The row pipeline sets the bands and lets the base profile drop the points outside them as it
  // sums; that must leave the same heights and lists as the mask dropping them first.
  std::vector<int16_t> reference(20, 1000);
  reference[10] = N; // estimated from the line
  const std::vector<P> points = {
      {3, 1400}, {3, 1401}, {3, 600}, {3, 599}, // outside on both sides
      {4, 2000},                                // a single point outside
      {5, 1000}, {5, 3000},                     // one of two outside
      {6, 1000}, {6, 1050},                     // all inside
      {7, 5000}, {7, 5001},                     // all outside
      {10, 1000}, {10, 2000},                   // the estimated band
      {12, 1390}, {12, 1000},                   // inside, too far apart for the base profile
  };
  struct Case {
    double referenceZTol;
    int16_t agreeing; // bin 6 after the base profile
  };
  // At tolerance 0 the base profile settles only bins of one point: the mask decides which those are.
  for (const Case& c : {Case{0.1, 1025}, Case{0.0, N}}) {
    SCOPED_TRACE(c.referenceZTol);
    const auto run = [&](bool bandsWhileSumming) {
      ProfileSortAlgo algo;
      algo.referenceZTol = c.referenceZTol;
      Ready(algo, 20, 12);
      algo.startPhase = 0;
      Put(algo, 1, points);
      if (bandsWhileSumming) algo.SetMaskBands(reference, 1, false, 0);
      else algo.ApplyDynamicMask(reference, 1, false, 0);
      algo.CreateBaseProfile(1);
      std::vector<std::vector<int16_t>> lists;
      for (size_t b = 0; b < 20; ++b) lists.push_back(ListHeights(algo, b));
      return std::make_pair(RowOf(algo, 1), lists);
    };
    const auto [maskedHeights, maskedLists] = run(false);
    const auto [summedHeights, summedLists] = run(true);
    EXPECT_EQ(summedHeights, maskedHeights);
    EXPECT_EQ(summedLists, maskedLists);
    EXPECT_EQ(maskedHeights[6], c.agreeing);
    EXPECT_EQ(maskedHeights[5], 1000);
    EXPECT_EQ(maskedHeights[4], N);
    EXPECT_EQ(maskedHeights[7], N);
    EXPECT_EQ(maskedLists[12], (std::vector<int16_t>{1390, 1000}));
  }
}

// A tolerance far beyond the height range (a huge MaskZTol, or a recording with a tiny Z scale)
// saturates its count: the band then holds every height, at both ends of the range.
TEST(ProfileSort_MaskBands, SaturatedTolerancesKeepEveryPoint) {
  struct Case {
    const char* name;
    double maskZTol;
    double zScale;
  };
  for (const Case& c : {Case{"MaskZTol 1e10", 1e10, 0.001}, Case{"Z scale 1e-12", 0.4, 1e-12}}) {
    for (const int16_t level : {int16_t{32767}, int16_t{-32767}}) {
      for (const int32_t direction : {0, 1}) {
        SCOPED_TRACE(std::string(c.name) + ", reference " + std::to_string(level) + ", direction " +
                     std::to_string(direction));
        ProfileSortAlgo algo;
        SmallGrid(algo, 20, 12);
        algo.maskZTol = algo.maskZTolUp = algo.maskZTolDown = c.maskZTol;
        algo.SetUpRun();
        SmallProfile p;
        p.points = Flat(0, 0, 1);
        p.scale.z = c.zScale;
        algo.CalculateParamsOnce(Single(p).View());
        algo.startPhase = 0;
        std::vector<int16_t> reference(20, level);
        reference[10] = N; // a band around the estimate
        Put(algo, 1, {{3, -32767}, {3, 32767}, {10, -32767}, {10, 32767}});
        algo.ApplyDynamicMask(reference, 1, false, direction);
        EXPECT_EQ(ListHeights(algo, 3), (std::vector<int16_t>{-32767, 32767}));
        EXPECT_EQ(ListHeights(algo, 10), (std::vector<int16_t>{-32767, 32767}));
      }
    }
  }
}

TEST(ProfileSort_Process, ReferenceCountsOnlyWithMoreValidBinsThanTheMinimum) {
  for (int32_t referenceBins : {4, 5}) { // 0.4 x 10 bins = 4
    SCOPED_TRACE(referenceBins);
    ProfileSortAlgo algo;
    SmallGrid(algo, 10, 4);
    algo.SetUpRun();
    SmallProfile first;
    first.points = Flat(1000, 0, referenceBins);
    algo.Append(Single(first).View());
    SmallProfile second;
    second.points = Flat(1000, 1, 3);
    second.points.push_back({0, 5000});
    algo.Append(Single(second).View());
    EXPECT_EQ(algo.heights.At(1, 0), referenceBins == 4 ? 5000 : N);
  }
}

class ProfileSort_MultiEntries : public ::testing::Test {
protected:
  void SetUp() override {
    algo.sortBinXSize = 4;
    algo.sortZTol = 0.2; // 200 counts
    Ready(algo, 20);
  }
  ProfileSortAlgo algo;
};

TEST_F(ProfileSort_MultiEntries, ClosestPointToTheEstimateWinsAndTiesGoToTheFirst) {
  Put(algo, 0, {{10, 1300}, {10, 1090}, {10, 1110}, {16, 960}, {16, 1360}});
  std::vector<int16_t> line(20);
  for (int16_t b = 0; b < 20; ++b) line[static_cast<size_t>(b)] = static_cast<int16_t>(1000 + 10 * b);
  line[10] = N;
  line[16] = N;
  SetRow(algo, 0, line);
  algo.ResolveMultiEntries(false, {}, 0);
  EXPECT_EQ(algo.heights.At(0, 10), 1090);
  // Bin 16's estimate is 1160: both points are exactly the sort tolerance away, which is not enough.
  EXPECT_EQ(algo.heights.At(0, 16), N);
}

TEST_F(ProfileSort_MultiEntries, BinWithoutNeighboursStaysNull) {
  Put(algo, 0, {{10, 1300}, {10, 1310}});
  algo.ResolveMultiEntries(false, {}, 0);
  EXPECT_EQ(algo.heights.At(0, 10), N);
}

TEST_F(ProfileSort_MultiEntries, SortDirectionDecidesWhichNeighboursAreKnown) {
  algo.sortZTol = 5.0;
  algo.paramsReady = 0;
  SmallProfile p;
  p.points = Flat(0, 0, 1);
  algo.CalculateParamsOnce(Single(p).View());
  std::vector<int16_t> results;
  for (int32_t direction : {0, 1}) {
    algo.sortDirection = direction;
    Put(algo, 0, {{10, 1000}, {10, 2000}, {11, 1000}, {11, 2000}});
    std::vector<int16_t> steps(20, 1000);
    std::fill(steps.begin() + 12, steps.end(), int16_t{2000});
    steps[10] = steps[11] = N;
    SetRow(algo, 0, steps);
    algo.ResolveMultiEntries(false, {}, 0);
    results.push_back(algo.heights.At(0, 10));
    results.push_back(algo.heights.At(0, 11));
  }
  EXPECT_EQ(results, (std::vector<int16_t>{1000, 2000, 2000, 2000}));
}

TEST_F(ProfileSort_MultiEntries, PreferredExposureWinsWhenCloseEnough) {
  struct Case {
    int32_t mode;
    int16_t height;
  };
  for (const Case& c : {Case{0, 1095}, Case{1, 1150}, Case{2, 1095}}) {
    SCOPED_TRACE(c.mode);
    ProfileSortAlgo fresh;
    Ready(fresh, 20, 4, 2, false, c.mode);
    Put(fresh, 0, {{10, 1150, 0, 1}, {10, 1095, 0, 0}});
    std::vector<int16_t> line(20, 1100);
    line[10] = N;
    SetRow(fresh, 0, line);
    fresh.ResolveMultiEntries(false, {}, 0);
    EXPECT_EQ(fresh.heights.At(0, 10), c.height);
  }
}

class ProfileSort_NoiseRemoval : public ::testing::Test {
protected:
  void Prepare(double pointDistance, double xInterval, int32_t minCluster) {
    Ready(algo, 40);
    algo.maxPointDistance = pointDistance;
    algo.minPointCountCluster = minCluster;
    algo.xInterval = xInterval; // bins of this width: the cluster distances are derived from it
    algo.paramsReady = 0;
    SmallProfile p;
    p.points = Flat(0, 0, 1);
    algo.CalculateParamsOnce(Single(p).View());
  }
  ProfileSortAlgo algo;
};

// A pairwise merge of the cluster links splits this chain into 6 and 2 bins and loses the 2 as noise.
TEST_F(ProfileSort_NoiseRemoval, ClustersJoinTransitively) {
  Prepare(6.0, 1.2, 3); // reach 5 bins, height step below 6000 counts
  const std::vector<int16_t> chain = {15000, 25000, 0, 20000, 20000, 10000, 5000, 15000};
  std::vector<int16_t> row(40, N);
  std::copy(chain.begin(), chain.end(), row.begin());
  SetRow(algo, 0, row);
  algo.RemoveNoises(false, {}, 0);
  EXPECT_EQ(RowOf(algo, 0), row);
}

TEST_F(ProfileSort_NoiseRemoval, SmallClustersAndDetachedOnesGo) {
  Prepare(2.0, 1.0, 3); // only neighbouring bins link, within 2000 counts
  std::vector<int16_t> reference(40, N);
  std::fill(reference.begin() + 10, reference.begin() + 30, int16_t{1000});
  std::vector<int16_t> row(40, N);
  auto fill = [&row](int first, int last, int16_t z) {
    std::fill(row.begin() + first, row.begin() + last + 1, z);
  };
  fill(0, 3, 3001);   // left of the reference, more than 2 mm above its start
  fill(5, 8, 3000);   // exactly 2 mm above: stays
  fill(10, 29, 1000);
  fill(31, 34, -1001); // right of it, more than 2 mm below its end
  fill(36, 38, -1000); // exactly 2 mm below: stays
  std::vector<int16_t> want = row;
  row[24] = N;
  row[25] = 9000;      // a cluster of one bin
  want[24] = want[25] = N;
  for (int b = 0; b <= 3; ++b) want[static_cast<size_t>(b)] = N;
  for (int b = 31; b <= 34; ++b) want[static_cast<size_t>(b)] = N;
  SetRow(algo, 0, row);
  algo.RemoveNoises(true, reference, 0);
  EXPECT_EQ(RowOf(algo, 0), want);

  // Without a reference to trust only the small cluster goes.
  SetRow(algo, 0, row);
  algo.RemoveNoises(false, reference, 0);
  const auto kept = RowOf(algo, 0);
  EXPECT_EQ(kept[25], N);
  EXPECT_EQ(kept[0], 3001);
  EXPECT_EQ(kept[31], -1001);
}

TEST_F(ProfileSort_NoiseRemoval, MinimumClusterSizeOfZeroSwitchesItOff) {
  algo.diagnostics = 1;
  Prepare(2.0, 1.0, 0);
  std::vector<int16_t> row(40, N);
  row[5] = 100;
  SetRow(algo, 0, row);
  Items16(algo.denoisedRow)[5] = 77;
  algo.RemoveNoises(true, row, 0);
  EXPECT_EQ(RowOf(algo, 0), row);
  EXPECT_EQ(Items16(algo.denoisedRow)[5], 77); // not even the diagnostic copy
  algo.minPointCountCluster = 2;
  algo.RemoveNoises(true, row, 0);
  EXPECT_EQ(algo.heights.At(0, 5), N);
  EXPECT_EQ(Items16(algo.denoisedRow)[5], N);
}

class ProfileSort_LostAreas : public ::testing::Test {
protected:
  void SetUp() override {
    algo.lostBinXSizeMin = 2;
    algo.lostBinXSizeMax = 10;
    algo.fitBinXSize = 6;
    Ready(algo, 60);
    // The filters are off on the small grid; these tests switch on what they look at.
    algo.lostBinXSizeMin = 0;
    algo.lostBinXSizeMax = 0;
    for (int16_t b = 0; b < 60; ++b) line.push_back(static_cast<int16_t>(100 + 10 * b));
  }
  ProfileSortAlgo algo;
  std::vector<int16_t> line;
};

TEST_F(ProfileSort_LostAreas, SingleHolesTakeTheMeanOfTheirNeighbours) {
  std::vector<int16_t> row = line;
  row[5] = N;
  row[10] = row[11] = N;
  row[20] = 7;
  row[21] = N;
  row[22] = 10; // (7 + 10) / 2 = 8.5 rounds to 9
  SetRow(algo, 0, row);
  algo.FillLostAreas(0);
  const auto filled = RowOf(algo, 0);
  EXPECT_EQ(filled[5], 150);
  EXPECT_EQ(filled[10], N);
  EXPECT_EQ(filled[11], N);
  EXPECT_EQ(filled[21], 9);
}

TEST_F(ProfileSort_LostAreas, LargeGapsStrictlyBetweenTheSizesAreFitted) {
  algo.lostBinXSizeMin = 2;
  algo.lostBinXSizeMax = 10;
  std::vector<int16_t> row = line;
  std::fill(row.begin(), row.begin() + 3, N);        // leading nulls: not a gap
  std::fill(row.begin() + 10, row.begin() + 15, N);  // 5 bins: fitted
  std::fill(row.begin() + 25, row.begin() + 35, N);  // 10 bins: too wide
  std::fill(row.begin() + 41, row.begin() + 43, N);  // 2 bins: too narrow
  std::fill(row.begin() + 56, row.end(), N);         // reaches the row's end: not a gap
  SetRow(algo, 0, row);
  algo.FillLostAreas(0);
  std::vector<int16_t> want = row;
  std::copy(line.begin() + 10, line.begin() + 15, want.begin() + 10);
  EXPECT_EQ(RowOf(algo, 0), want);
}

TEST_F(ProfileSort_LostAreas, FitNeedsMoreThanHalfTheFitWindowOnBothSides) {
  algo.lostBinXSizeMin = 2;
  algo.lostBinXSizeMax = 10;
  std::vector<int16_t> row = line;
  std::fill(row.begin(), row.begin() + 7, N);   // three heights left of the gap: 3 is not more than 6 / 2
  std::fill(row.begin() + 10, row.begin() + 15, N);
  SetRow(algo, 0, row);
  algo.FillLostAreas(0);
  EXPECT_EQ(RowOf(algo, 0), row);
}

TEST_F(ProfileSort_LostAreas, JitterOfLargeGapFillsComesFromTheSeededGenerator) {
  algo.lostBinXSizeMin = 2;
  algo.lostBinXSizeMax = 10;
  algo.noiseAmplitudeCounts = 3.0;
  std::vector<int16_t> row = line;
  std::fill(row.begin() + 20, row.begin() + 28, N);
  std::vector<std::vector<int16_t>> fills;
  for (uint32_t seed : {7u, 7u, 8u}) {
    algo.jitter.Seed(seed);
    SetRow(algo, 0, row);
    algo.FillLostAreas(0);
    fills.push_back(RowOf(algo, 0));
  }
  EXPECT_EQ(fills[0], fills[1]);
  EXPECT_NE(fills[0], fills[2]);
  EXPECT_NE(fills[0], line);
  for (size_t b = 20; b < 28; ++b) {
    EXPECT_NE(fills[0][b], N);
    EXPECT_LE(std::abs(fills[0][b] - line[b]), 6) << b; // its own jitter and that of the bins before
  }
}

TEST_F(ProfileSort_LostAreas, LargeGapFillsStayInsideTheHeightRange) {
  algo.lostBinXSizeMin = 2;
  algo.lostBinXSizeMax = 10;
  // A steep rise to the top of the range, then a plateau: the cubic overshoots beyond 16 bits.
  std::vector<int16_t> row(60, N);
  for (int b = 0; b < 20; ++b) row[static_cast<size_t>(b)] = static_cast<int16_t>(32700 - 3000 * std::min(19 - b, 10));
  for (int b = 25; b < 60; ++b) row[static_cast<size_t>(b)] = 32700;
  SetRow(algo, 0, row);
  algo.FillLostAreas(0);
  int16_t highest = N;
  for (size_t b = 20; b < 25; ++b) {
    EXPECT_GE(algo.heights.At(0, b), 30000) << b; // not wrapped round to negative heights
    highest = std::max(highest, algo.heights.At(0, b));
  }
  EXPECT_EQ(highest, 32767);
}

TEST_F(ProfileSort_LostAreas, SmallGapsAreClosedByALineButNeverTheLastBin) {
  algo.gapFillBinXSize = 4;
  std::vector<int16_t> row = line;
  std::fill(row.begin() + 10, row.begin() + 13, N);
  row[59] = N;
  SetRow(algo, 0, row);
  algo.FillLostAreas(0);
  std::vector<int16_t> want = line;
  want[59] = N;
  EXPECT_EQ(RowOf(algo, 0), want);

  // A window of 3 sees no height right of the gap's first bin (the right window is one bin shorter).
  algo.gapFillBinXSize = 3;
  SetRow(algo, 0, row);
  algo.FillLostAreas(0);
  EXPECT_EQ(algo.heights.At(0, 10), N);
  EXPECT_EQ(algo.heights.At(0, 11), line[11]);
  algo.sortDirection = 1; // from the right every bin sees a height in its longer left window
  SetRow(algo, 0, row);
  algo.FillLostAreas(0);
  EXPECT_EQ(algo.heights.At(0, 10), line[10]);
}

TEST(ProfileSort_UpdateMask, JumpsBeyondTwiceTheMaskToleranceMarkTheirRows) {
  ProfileSortAlgo algo;
  Ready(algo, 4, 12);
  algo.ResetPartState();
  int16_t* last = Items16(algo.lastValid);
  auto rowWith = [&](int32_t row, int16_t z) {
    SetRow(algo, row, {z, N, N, N});
    last[0] = 1000;
  };
  rowWith(1, 1800); // exactly twice 400: no jump
  algo.UpdateMask(1, 0);
  EXPECT_EQ(algo.startJumpRow, IndexRange::InvalidIndex);
  EXPECT_EQ(last[0], 1800);
  rowWith(3, 1801);
  algo.UpdateMask(3, 0);
  rowWith(5, 199);
  algo.UpdateMask(5, 0);
  rowWith(6, 5000);
  algo.UpdateMask(6, 1); // backward passes record no jumps
  EXPECT_EQ(algo.startJumpRow, 5); // the last one of the start phase
  EXPECT_EQ(last[0], 5000);

  algo.startPhase = 0;
  algo.endPhase = 1;
  rowWith(7, 3000);
  algo.UpdateMask(7, 0);
  rowWith(9, 3000);
  algo.UpdateMask(9, 0);
  EXPECT_EQ(algo.endJumpRow, 7); // the first one of the end phase
  EXPECT_EQ(last[1], N);         // null heights leave the memory alone
}

// Jumps anywhere in a wide row, at the extremes of heights and limits: the loop's lanes and its tail
// must test what one bin at a time would.
TEST(ProfileSort_UpdateMask, JumpTestHoldsAtEveryBinAndAtTheExtremes) {
  struct Case {
    int32_t maskTol; // the limit is twice this
    int16_t before, now;
    bool jump;
  };
  const Case cases[] = {
      {400, 1000, 1800, false},      // exactly the limit
      {400, 1000, 1801, true},       // one past it
      {400, 1000, 199, true},        // downwards
      {400, 1000, N, false},         // nothing measured now
      {400, N, 5000, false},         // nothing kept before
      {-1, 7, 7, true},              // a negative limit: every measured pair jumps
      {0, 7, 7, false},              // a limit of 0: only a difference does
      {0, 7, 8, true},
      {32767, -32767, 32767, false}, // the widest difference, limit 65534
      {32766, -32767, 32767, true},  // limit 65532
      {32766, 32767, -32766, true},
      {40000, -32767, 32767, false}, // limits past any difference never hold
  };
  constexpr int32_t kBins = 53; // several vector widths and a tail
  for (const Case& c : cases) {
    for (const int32_t bin : {0, 17, 40, kBins - 1}) {
      SCOPED_TRACE(::testing::Message() << "maskTol " << c.maskTol << ", " << c.before << " -> " << c.now
                                        << " at bin " << bin);
      ProfileSortAlgo algo;
      Ready(algo, kBins, 4);
      algo.ResetPartState();
      algo.derived.maskTol = c.maskTol;
      int16_t* last = Items16(algo.lastValid);
      std::vector<int16_t> row(kBins, N);
      for (int32_t b = 0; b < kBins; ++b) {
        if (b % 3 == 0 && b != bin) row[static_cast<size_t>(b)] = 500; // agreeing heights around it
        last[b] = b != bin ? 500 : c.before;
      }
      row[static_cast<size_t>(bin)] = c.now;
      SetRow(algo, 2, row);
      algo.UpdateMask(2, 0);
      EXPECT_EQ(algo.startJumpRow, c.jump ? 2 : IndexRange::InvalidIndex);
      EXPECT_EQ(last[bin], c.now != N ? c.now : c.before);
      EXPECT_EQ(last[(bin + 1) % kBins], 500);
    }
  }
}

TEST(ProfileSort_Diagnostics, StagesOfTheRowAndTheMaskBandAreKept) {
  ProfileSortAlgo algo;
  SmallGrid(algo, 10, 3);
  algo.diagnostics = 1;
  algo.showDynamicMask = 1;
  algo.profileToCompare = 0; // "Base"
  algo.segmentStartY = 0.5;  // row 1
  algo.SetUpRun();
  SmallProfile p;
  p.points = Flat(1000, 0, 10);
  algo.Append(Single(p).View());
  p.points = Flat(1100, 0, 10);
  p.points.push_back({4, 3000}); // beyond the band: gone before the base profile
  algo.Append(Single(p).View());

  ASSERT_EQ(zArrayList_Count(algo.maskUpperPoints.Get()), 10u);
  ASSERT_EQ(zArrayList_Count(algo.maskLowerPoints.Get()), 10u);
  const auto* upper = static_cast<const zPoint3d32f*>(zArrayList_Data(algo.maskUpperPoints.Get()));
  const auto* lower = static_cast<const zPoint3d32f*>(zArrayList_Data(algo.maskLowerPoints.Get()));
  EXPECT_FLOAT_EQ(upper[4].x, 4.0f);
  EXPECT_FLOAT_EQ(upper[4].z, 1.4f); // 1000 counts of 1 µm plus the 0.4 mm tolerance
  EXPECT_FLOAT_EQ(lower[4].z, 0.6f);
  for (size_t b = 0; b < 10; ++b) {
    EXPECT_EQ(Items16(algo.compareForward)[b], 1100) << b;
    EXPECT_EQ(Items16(algo.baseRow)[b], 1100) << b;
    EXPECT_EQ(Items16(algo.previousRow)[b], 1100) << b;
  }

  // The next surface's first row is sorted against the last row of the previous one.
  p.points = Flat(1100, 0, 10);
  algo.Append(Single(p).View());
  ASSERT_EQ(algo.surfaceComplete, 1);
  p.points = Flat(1100, 0, 10);
  p.points[6].y = 3000; // masked away, then closed as a single hole
  algo.Append(Single(p).View());
  EXPECT_EQ(algo.heights.At(0, 6), 1100);
}

} // namespace
