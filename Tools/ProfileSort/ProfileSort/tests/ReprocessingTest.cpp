// The reprocessing state machine's tests on small hand-made rows: sudden changes, smooth rows and the
// search for a row to trust.
#include <cfloat>
#include <vector>
#include <gtest/gtest.h>
#include <zApi/zArray.h>

#include "AlgoFixtures.h"

namespace {

using Nd::Tools::IndexRange;
using Nd::Tools::ProfileSortAlgo;
using namespace ProfileSortTesting;

constexpr int16_t N = kNullZ;

// The small grid with reprocessing on, counts derived (Z counts of 1 µm).
void Ready(ProfileSortAlgo& algo, int32_t bins, int32_t rows) {
  SmallGrid(algo, bins, rows);
  algo.enableReprocessing = 1;
  algo.lostBinXSizeMax = 3; // the largest gap a smooth row may have
  algo.SetUpRun();
  SmallProfile p;
  p.points = Flat(0, 0, 1);
  algo.CalculateParamsOnce(Single(p).View());
  algo.ResetPartState();
}

void SetRow(ProfileSortAlgo& algo, int32_t row, const std::vector<int16_t>& heights) {
  std::copy(heights.begin(), heights.end(), algo.heights.Row(static_cast<size_t>(row)).begin());
}

std::vector<int16_t> Ramp(size_t bins, int16_t step) {
  std::vector<int16_t> row(bins);
  for (size_t b = 0; b < bins; ++b) row[b] = static_cast<int16_t>(1000 + step * static_cast<int16_t>(b));
  return row;
}

TEST(ProfileSort_SuddenChange, ElevenJumpsCloseTogetherRearmReprocessing) {
  struct Case {
    const char* name;
    int32_t jumps, spacing;
    int16_t size;
    bool change;
  };
  const std::vector<Case> cases = {
      {"11 jumps 9 bins apart", 11, 9, 100, true},
      {"10 jumps 9 bins apart", 10, 9, 100, false},
      {"12 jumps 10 bins apart", 12, 10, 100, false},
      {"11 steps of exactly the threshold", 11, 9, 80, false},
      {"11 jumps downward", 11, 1, -81, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSortAlgo algo;
    Ready(algo, 130, 10);
    algo.reprocessArmed = 0;
    algo.goodMaskRow = 4;
    std::vector<int16_t> changed(130, 1000);
    for (int32_t j = 0; j < c.jumps; ++j)
      changed[static_cast<size_t>(3 + j * c.spacing)] = static_cast<int16_t>(1000 + c.size);
    SetRow(algo, 3, std::vector<int16_t>(130, 1000)); // diffOffsetY 2 rows before row 5
    SetRow(algo, 5, changed);
    EXPECT_EQ(algo.DetectSuddenChange(6), c.change);
    algo.CheckReprocessTrigger(6);
    EXPECT_EQ(algo.reprocessArmed, c.change ? 1 : 0);
    EXPECT_EQ(algo.goodMaskRow, c.change ? IndexRange::InvalidIndex : 4);
  }
}

TEST(ProfileSort_SuddenChange, NeedsRowsFartherBackThanTheOffsetAndReprocessingOn) {
  ProfileSortAlgo algo;
  Ready(algo, 20, 10);
  std::vector<int16_t> changed(20, 1000);
  for (size_t b = 0; b < 12; ++b) changed[b] = 2000;
  SetRow(algo, 2, changed); // row 0 is still null: nothing to compare with
  EXPECT_FALSE(algo.DetectSuddenChange(3)); // diffOffsetY 2 is not below row 2
  SetRow(algo, 1, std::vector<int16_t>(20, 1000));
  SetRow(algo, 3, changed);
  EXPECT_TRUE(algo.DetectSuddenChange(4));
  algo.endCornerRange = {0, 3}; // at the end corner region no change counts
  EXPECT_FALSE(algo.DetectSuddenChange(4));
  algo.endCornerRange.Invalidate();
  algo.diffOffsetY = -1; // would compare with a row not sorted yet
  EXPECT_FALSE(algo.DetectSuddenChange(4));
  algo.diffOffsetY = 2;
  algo.enableReprocessing = 0;
  EXPECT_FALSE(algo.DetectSuddenChange(4));
}

TEST(ProfileSort_SmoothRow, StepsAndGapsWithinLimits) {
  ProfileSortAlgo algo;
  Ready(algo, 20, 4); // more than 8 heights needed; gaps of at most 3 bins
  struct Case {
    const char* name;
    std::vector<int16_t> row;
    int32_t tolerance;
    bool smooth;
  };
  std::vector<int16_t> gap3 = Ramp(20, 10), gap4 = Ramp(20, 10), few(20, N);
  gap3[5] = gap3[6] = N;            // bins 4 and 7: 3 apart, a step of 30
  gap4[5] = gap4[6] = gap4[7] = N;  // 4 apart
  for (size_t b = 0; b < 8; ++b) few[b] = 1000;
  const std::vector<Case> cases = {
      {"steps of the tolerance", Ramp(20, 10), 10, true},
      {"steps beyond it", Ramp(20, 11), 10, false},
      {"a gap within the limit", gap3, 10, true},
      {"a gap too wide", gap4, 100, false},
      {"not more than 0.4 of the bins", few, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRow(algo, 1, c.row);
    EXPECT_EQ(algo.IsSmoothRow(1, c.tolerance), c.smooth);
  }
}

class ProfileSort_FindSmoothRow : public ::testing::Test {
protected:
  void Prepare(double strict, double loose) {
    algo.maskStepStrict = strict;
    algo.maskStepLoose = loose;
    Ready(algo, 20, 10);
    algo.reprocessRange = {2, 6};
  }
  ProfileSortAlgo algo;
};

TEST_F(ProfileSort_FindSmoothRow, ToleranceGrowsFromStrictToLooseOverTheRange) {
  Prepare(0.01, 0.05); // 10 to 50 counts over 5 rows: 8 more per row
  for (int32_t r = 2; r <= 6; ++r) SetRow(algo, r, Ramp(20, 15));
  SetRow(algo, 4, Ramp(20, 30));
  SetRow(algo, 5, Ramp(20, 30));
  int32_t found = 0;
  double tolerance = 0;
  algo.FindSmoothRow(IndexRange::InvalidIndex, found, tolerance);
  EXPECT_EQ(found, 3); // row 2 fails at 10, row 3 passes at 18
  EXPECT_DOUBLE_EQ(tolerance, 0.018);

  algo.FindSmoothRow(4, found, tolerance); // from the jump row on, at 10 + 2 x 8
  EXPECT_EQ(found, 5);
  EXPECT_DOUBLE_EQ(tolerance, 0.034);

  algo.startPhase = 0;
  algo.endPhase = 1; // backward from the last row; the first row ends the search untested
  for (int32_t r = 3; r <= 6; ++r) SetRow(algo, r, Ramp(20, 60));
  SetRow(algo, 2, Ramp(20, 0));
  algo.FindSmoothRow(IndexRange::InvalidIndex, found, tolerance);
  EXPECT_EQ(found, IndexRange::InvalidIndex);
  SetRow(algo, 4, Ramp(20, 20));
  algo.FindSmoothRow(IndexRange::InvalidIndex, found, tolerance);
  EXPECT_EQ(found, 4); // rows 6 and 5 fail at 10 and 18, row 4 passes at 26
  EXPECT_DOUBLE_EQ(tolerance, 0.026);
}

TEST_F(ProfileSort_FindSmoothRow, EqualStepsKeepTheToleranceConstant) {
  Prepare(0.02, 0.02);
  for (int32_t r = 2; r <= 6; ++r) SetRow(algo, r, Ramp(20, 25));
  int32_t found = 0;
  double tolerance = 0;
  algo.FindSmoothRow(IndexRange::InvalidIndex, found, tolerance);
  EXPECT_EQ(found, IndexRange::InvalidIndex);
  EXPECT_EQ(tolerance, -DBL_MAX);
  SetRow(algo, 5, Ramp(20, 20));
  algo.FindSmoothRow(IndexRange::InvalidIndex, found, tolerance);
  EXPECT_EQ(found, 5);
}

TEST(ProfileSort_Reprocess, RowsAreSortedAgainFromTheTrustedRowAndTheMemoryIsKept) {
  ProfileSortAlgo algo;
  Ready(algo, 10, 10);
  algo.startPhase = 0; // a middle re-run: the saved rows are merged back
  // Rows 1..3 hold two surfaces each: a true one at 1000 and a ghost at 3000. Forward, the ghost won.
  for (int32_t r = 1; r <= 3; ++r) {
    std::vector<Nd::Tools::PointRecord> points;
    std::vector<uint32_t> bins;
    for (uint32_t b = 0; b < 10; ++b) {
      points.push_back({3000, 0, 1});
      points.push_back({1000, 0, 1});
      bins.push_back(b);
      bins.push_back(b);
    }
    algo.cells.AssignRow(static_cast<size_t>(r), points, bins);
    SetRow(algo, r, std::vector<int16_t>(10, 3000));
  }
  SetRow(algo, 4, std::vector<int16_t>(10, 1000)); // the trusted row
  int16_t* last = static_cast<int16_t*>(zArray1_Data(algo.lastValid.Get()));
  std::fill(last, last + 10, int16_t{1234});
  IndexRange range{1, 3};
  algo.Reprocess(range, true);
  for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(algo.heights.At(static_cast<size_t>(r), 5), 1000) << r;
  EXPECT_TRUE(range.IsInvalid());
  EXPECT_EQ(last[5], 1234); // the part's memory is what it was before the re-run
}

} // namespace
