/*
 * Tests of the trigger-drop handler. DetectDrops compares each row's encoder with the one stored
 * before it, rounds the step to a whole number of nominal intervals and records one fewer than
 * that as missing rows at that row. InsertDrops copies a surface into a separate grid with null
 * rows at those places, and ClearInsertedRows nulls those rows again after filtering. The cases
 * cover rounding, reset and enable, switching off, insertion with and without intensities, drops
 * past the surface end, unusable intervals, encoder wrap and the per-surface row cap.
 */
#include "TriggerDropHandler.h"

#include <cstdint>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

namespace {

using Nd::Tools::Grid;
using Nd::Tools::TriggerDrop;
using Nd::Tools::TriggerDropHandler;

// A row capacity larger than any missing-row count these tests produce, so the cap never applies
// unless a test passes its own.
constexpr int64_t kCapacity = 13000;
// The int16_t minimum; inserted height rows are filled with it.
constexpr int16_t kNull = -32768;

// Defaults to a nominal step of 30 counts with a tolerance of 5; SetEnabled takes an integer flag.
TriggerDropHandler Handler(int64_t nominal = 30, int64_t tolerance = 5) {
  TriggerDropHandler handler;
  handler.SetEnabled(1);
  handler.SetNominalInterval(nominal);
  handler.SetIntervalTolerance(tolerance);
  return handler;
}

TEST(ProfileSort_TriggerDrops, DetectionTable) {
  struct Case {
    int64_t step;
    int32_t missing; // 0: nothing recorded
  };
  const std::vector<Case> cases = {
      {25, 0}, {30, 0}, {35, 0},     // within tolerance
      {24, 0}, {36, 0}, {40, 0},     // out of tolerance but about one interval
      {45, 1}, {60, 1}, {100, 2},    // 1.5, 2 and 3.33 intervals
      {-60, 1}, {-10, 0}, {0, 0},    // backward counts like forward; nothing to nothing
  };
  // Each case starts from a fresh handler: the first call only stores encoder 1000, the second
  // measures the step. For 100, 100 / 30 = 3.33 rounds to 3 intervals, so 2 rows are missing and
  // recorded at row 7.
  for (const Case& c : cases) {
    TriggerDropHandler handler = Handler();
    handler.DetectDrops(6, 1000, kCapacity);
    handler.DetectDrops(7, 1000 + c.step, kCapacity);
    SCOPED_TRACE(c.step);
    EXPECT_EQ(handler.DropCount(), c.missing);
    if (c.missing > 0) {
      ASSERT_EQ(handler.Drops().size(), 1u);
      EXPECT_EQ(handler.Drops()[0], (TriggerDrop{7, c.missing}));
    } else {
      EXPECT_TRUE(handler.Drops().empty());
    }
    // The stored encoder follows the latest frame whether or not drops were found.
    EXPECT_EQ(handler.LastEncoder(), 1000 + c.step);
  }
}

TEST(ProfileSort_TriggerDrops, FirstFrameAfterEnablingOrResetOnlyStoresItsEncoder) {
  TriggerDropHandler handler = Handler();
  handler.DetectDrops(0, 5000, kCapacity);
  EXPECT_EQ(handler.DropCount(), 0);
  // A step of 90 is 3 intervals, so 2 rows are missing.
  handler.DetectDrops(1, 5090, kCapacity);
  EXPECT_EQ(handler.DropCount(), 2);
  handler.Reset();
  EXPECT_EQ(handler.DropCount(), 0);
  EXPECT_TRUE(handler.Drops().empty());
  EXPECT_EQ(handler.LastEncoder(), TriggerDropHandler::kNoPreviousEncoder);
  // After Reset the first call only stores its encoder, however far it lies from the last one.
  handler.DetectDrops(0, 99999, kCapacity);
  EXPECT_EQ(handler.DropCount(), 0);
  // Enabling again, even while already on, forgets the stored 99999.
  handler.SetEnabled(1);
  EXPECT_EQ(handler.LastEncoder(), TriggerDropHandler::kNoPreviousEncoder);
}

TEST(ProfileSort_TriggerDrops, OffLeavesEncoderAndArraysAlone) {
  TriggerDropHandler handler = Handler();
  handler.DetectDrops(0, 100, kCapacity);
  handler.DetectDrops(1, 190, kCapacity);
  // Switching off clears the recorded drops and the stored encoder.
  handler.SetEnabled(0);
  EXPECT_TRUE(handler.Drops().empty());
  handler.DetectDrops(2, 5000, kCapacity);
  EXPECT_EQ(handler.LastEncoder(), TriggerDropHandler::kNoPreviousEncoder);
  Grid<int16_t> heights, out;
  // Resize takes rows, columns and a fill value; 4 is checked below to show ClearInsertedRows left
  // the grid alone.
  heights.Resize(10, 3, 4);
  // With detection off there is nothing to insert, so the output grid is not touched and stays
  // empty.
  EXPECT_FALSE(handler.InsertDrops(heights, 10, nullptr, out, nullptr));
  EXPECT_TRUE(out.Empty());
  handler.ClearInsertedRows(heights, 10);
  EXPECT_EQ(heights.At(0, 0), 4);
}

// The example of two drops on a 100-row surface: 103 rows, the source rows moved down past the gaps.
void ExpectInsertedSurface(bool withIntensities) {
  TriggerDropHandler handler = Handler();
  int64_t encoder = 0;
  for (int32_t row = 0; row < 100; ++row) {
    // 3 intervals before row 10, 2 before row 20, 1 elsewhere
    if (row > 0) encoder += row == 10 ? 90 : row == 20 ? 60 : 30;
    handler.DetectDrops(row, encoder, 100);
  }
  ASSERT_EQ(handler.Drops().size(), 2u);
  EXPECT_EQ(handler.Drops()[0], (TriggerDrop{10, 2}));
  EXPECT_EQ(handler.Drops()[1], (TriggerDrop{20, 1}));

  Grid<int16_t> heights;
  Grid<uint8_t> intensities;
  heights.Resize(100, 4, 0);
  intensities.Resize(100, 4, 0);
  for (size_t r = 0; r < 100; ++r)
    for (size_t c = 0; c < 4; ++c) {
      heights.At(r, c) = static_cast<int16_t>(r * 10 + c);
      intensities.At(r, c) = static_cast<uint8_t>(r + 1);
    }
  const int16_t* workingStorage = heights.Data();
  const size_t workingCapacity = heights.Capacity();
  Grid<int16_t> out;
  Grid<uint8_t> outIntensities;
  // The result must shrink to 103 rows and overwrite every cell, or rows filled with 99 would
  // remain.
  out.Resize(200, 4, 99); // a larger result of an earlier surface must not leak into this one
  ASSERT_TRUE(handler.InsertDrops(heights, 100, withIntensities ? &intensities : nullptr, out, &outIntensities));

  ASSERT_EQ(out.Rows(), 103u);
  ASSERT_EQ(out.Cols(), 4u);
  // Rows 0 to 9 keep their place, 10 and 11 are inserted, source rows 10 to 19 move to 12 to 21,
  // 22 is inserted and source rows 20 to 99 move to 23 to 102.
  auto sourceRowAt = [](size_t target) -> int {
    if (target < 10) return static_cast<int>(target);
    if (target < 12) return -1;
    if (target < 22) return static_cast<int>(target) - 2;
    if (target < 23) return -1;
    return static_cast<int>(target) - 3;
  };
  for (size_t r = 0; r < 103; ++r)
    for (size_t c = 0; c < 4; ++c) {
      const int source = sourceRowAt(r);
      EXPECT_EQ(out.At(r, c), source < 0 ? kNull : source * 10 + static_cast<int>(c)) << r << "," << c;
      if (withIntensities) {
        // Inserted intensity rows are 0, while source rows carry their index plus one.
        EXPECT_EQ(outIntensities.At(r, c), source < 0 ? 0 : source + 1) << r << "," << c;
      }
    }
  if (!withIntensities) {
    EXPECT_TRUE(outIntensities.Empty());
  }
  // The working buffers keep their size, storage and contents for the next surface.
  EXPECT_EQ(heights.Rows(), 100u);
  // InsertDrops reads the working grid only: its storage, capacity and last cell (99 * 10 + 3 =
  // 993) are unchanged.
  EXPECT_EQ(heights.Data(), workingStorage);
  EXPECT_EQ(heights.Capacity(), workingCapacity);
  EXPECT_EQ(heights.At(99, 3), 993);
  EXPECT_EQ(handler.InsertedRows(100), 3);

  // The surface filter may have filled the gaps; they go back to null.
  for (size_t r : {10u, 11u, 22u}) out.Row(r)[0] = 5;
  out.At(12, 0) = 5;
  // Only rows 10, 11 and 22 of the 103-row layout go back to null; row 12 holds source row 10 and
  // keeps the 5.
  handler.ClearInsertedRows(out, 100);
  for (size_t r : {10u, 11u, 22u}) EXPECT_EQ(out.At(r, 0), kNull) << r;
  EXPECT_EQ(out.At(12, 0), 5);
}

TEST(ProfileSort_TriggerDrops, InsertionBuildsSeparateSurfaceOfNPlusDRowsWithIntensities) { ExpectInsertedSurface(true); }
TEST(ProfileSort_TriggerDrops, InsertionBuildsSeparateSurfaceOfNPlusDRowsWithoutIntensities) {
  ExpectInsertedSurface(false);
}

TEST(ProfileSort_TriggerDrops, OnlyDropsBeforeTheSurfaceEndAreInserted) {
  // A variable-length surface of 6 rows in a buffer of 10: the drop at row 8 lies after its end.
  TriggerDropHandler handler = Handler(10, 0);
  const int64_t encoders[] = {0, 10, 30, 40, 50, 60, 70, 80, 100};
  for (int32_t row = 0; row < 9; ++row) handler.DetectDrops(row, encoders[row], 10);
  ASSERT_EQ(handler.DropCount(), 2);
  // A drop counts for a surface only when its row lies before the surface length: row 2 < 6
  // counts, row 8 does not.
  EXPECT_EQ(handler.InsertedRows(6), 1);
  Grid<int16_t> heights, out;
  heights.Resize(10, 1, 0);
  for (size_t r = 0; r < 10; ++r) heights.At(r, 0) = static_cast<int16_t>(r);
  ASSERT_TRUE(handler.InsertDrops(heights, 6, nullptr, out, nullptr));
  ASSERT_EQ(out.Rows(), 7u);
  const std::vector<int16_t> expected = {0, 1, kNull, 2, 3, 4, 5};
  for (size_t r = 0; r < 7; ++r) EXPECT_EQ(out.At(r, 0), expected[r]) << r;
  // The drop at row 2 is not before a length of 2, so nothing is inserted and false comes back.
  EXPECT_FALSE(handler.InsertDrops(heights, 2, nullptr, out, nullptr)); // no drop before row 2
}

TEST(ProfileSort_TriggerDrops, NominalIntervalOfZeroOrLessSwitchesDetectionOffWithOneWarning) {
  for (int64_t nominal : {int64_t{0}, int64_t{-5}}) {
    Tl::Testing::LogCapture log;
    TriggerDropHandler handler = Handler(nominal, 5);
    for (int32_t row = 0; row < 4; ++row) handler.DetectDrops(row, row * 1000, kCapacity);
    EXPECT_EQ(handler.DropCount(), 0);
    EXPECT_TRUE(handler.Drops().empty());
    // Four frames with an unusable interval still give a single warning.
    ASSERT_EQ(log.Count(), 1u) << nominal;
    EXPECT_EQ(log.Records()[0].level, Tl::Logging::LevelUserWarning);
    EXPECT_TRUE(log.Contains("Encoder Nominal Interval")) << nominal;
    // A usable interval switches detection back on.
    handler.SetNominalInterval(30);
    // 60 counts apart is 2 intervals, so one missing row, and no new warning.
    handler.DetectDrops(10, 0, kCapacity);
    handler.DetectDrops(11, 60, kCapacity);
    EXPECT_EQ(handler.DropCount(), 1);
    EXPECT_EQ(log.Count(), 1u);
  }
}

TEST(ProfileSort_TriggerDrops, EncoderStepIsTheUnsigned64BitDifference) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  {
    TriggerDropHandler handler = Handler();
    // From -45 to 15 is 60, two intervals, so one missing row.
    handler.DetectDrops(0, -45, kCapacity); // crossing zero
    handler.DetectDrops(1, 15, kCapacity);
    EXPECT_EQ(handler.DropCount(), 1);
  }
  struct Case {
    int64_t from, to;
  };
  // In each case the magnitude of the true difference is 2^63 or more; no rows are counted, the
  // new encoder is kept and a discontinuity is logged.
  for (const Case& c : {Case{kMax - 10, kMin + 20}, Case{kMin + 1, kMax}, Case{kMax, -1}}) {
    Tl::Testing::LogCapture log;
    TriggerDropHandler handler = Handler();
    handler.DetectDrops(0, c.from, kCapacity);
    handler.DetectDrops(1, c.to, kCapacity);
    EXPECT_EQ(handler.DropCount(), 0) << c.from << " -> " << c.to;
    EXPECT_EQ(handler.LastEncoder(), c.to);
    EXPECT_TRUE(log.Contains("discontinuity")) << c.from << " -> " << c.to;
  }
}

TEST(ProfileSort_TriggerDrops, MissingCountAboveRowCapacityIsDiscontinuity) {
  Tl::Testing::LogCapture log;
  TriggerDropHandler handler = Handler();
  handler.DetectDrops(0, 0, 100);
  // 102 intervals would mean 101 missing rows, more than the capacity of 100, so nothing is
  // recorded and a warning is logged.
  handler.DetectDrops(1, 30 * 102, 100); // 101 missing rows for a buffer of 100
  EXPECT_EQ(handler.DropCount(), 0);
  EXPECT_TRUE(handler.Drops().empty());
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].level, Tl::Logging::LevelUserWarning);
  EXPECT_TRUE(log.Contains("101 rows"));
  // Detection goes on from the new position; the rows inserted per surface never exceed its capacity.
  handler.DetectDrops(2, 30 * 102 + 30 * 61, 100); // 60 missing
  // The cap is on the total per surface: 60 + 41 = 101 > 100, so this step is rejected and logged
  // while the 60 stay.
  handler.DetectDrops(3, 30 * 102 + 30 * 61 + 30 * 42, 100); // 41 more would make 101
  EXPECT_EQ(handler.DropCount(), 60);
  EXPECT_EQ(log.Count(), 2u);
  // 60 + 40 = 100 equals the capacity and is accepted.
  handler.DetectDrops(4, 30 * 102 + 30 * 61 + 30 * 42 + 30 * 41, 100); // 40 more make exactly 100
  EXPECT_EQ(handler.DropCount(), 100);
}

TEST(ProfileSort_TriggerDrops, FailingLogLineThrowsItsStatus) {
  Tl::Testing::LogCapture log;
  log.FailAll(-5);
  TriggerDropHandler handler = Handler(0, 5);
  // The warning for the zero nominal interval is written on the first DetectDrops; when the log
  // rejects it, that status (-5) is thrown.
  EXPECT_TL_THROW(handler.DetectDrops(0, 0, kCapacity), -5, "");
}

} // namespace
