/*
 * Tests CellStore, which keeps a row's points grouped into per-bin cells, and WorkingLists, which
 * copies one row's cells into per-bin lists that can be trimmed. A row is filled in one of three
 * ways: AssignRow takes a bin for each point, AssignMergedRow merges two runs that are already in
 * bin order, and AssignBinnedRow takes the start offset of each bin. Resize sets the number of
 * rows and bins, and the tests check which rows survive it and when a row's buffer is reused.
 * Points are told apart by their height, so each cell is compared as a list of heights.
 */
#include "CellStore.h"
#include "WorkingLists.h"

#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

namespace {

using Nd::Tools::CellStore;
using Nd::Tools::PointRecord;
using Nd::Tools::WorkingLists;

// Heights act as point identities here, so a cell's contents compare as a plain vector.
std::vector<int16_t> Heights(std::span<const PointRecord> points) {
  std::vector<int16_t> heights;
  for (const PointRecord& p : points) heights.push_back(p.height);
  return heights;
}

// Points of one row: heights 0..n-1 in input order, spread over the bins given.
void Fill(CellStore& cells, size_t row, const std::vector<uint32_t>& bins, uint8_t firstUpTo = 255) {
  // Point i gets intensity 2*i, and its firstMessage flag is set when i < firstUpTo; the default
  // 255 flags every point in these small rows.
  std::vector<PointRecord> points;
  for (size_t i = 0; i < bins.size(); ++i)
    points.push_back({static_cast<int16_t>(i), static_cast<uint8_t>(i * 2), static_cast<uint8_t>(i < firstUpTo)});
  cells.AssignRow(row, points, bins);
}

TEST(ProfileSort_CellStore, GroupsPointsByBinKeepingTheirOrder) {
  CellStore cells;
  cells.Resize(3, 4);
  // Bin 0 gets points 1 and 4, bin 2 gets 0, 2 and 5, bin 3 gets 3, and bin 1 gets none; within
  // each bin the input order is kept.
  Fill(cells, 1, {2, 0, 2, 3, 0, 2});
  EXPECT_EQ(Heights(cells.Cell(1, 0)), (std::vector<int16_t>{1, 4}));
  EXPECT_TRUE(cells.Cell(1, 1).empty());
  EXPECT_EQ(Heights(cells.Cell(1, 2)), (std::vector<int16_t>{0, 2, 5}));
  EXPECT_EQ(Heights(cells.Cell(1, 3)), (std::vector<int16_t>{3}));
  // The second point of bin 2 is point 2, whose intensity is 2*2 = 4.
  EXPECT_EQ(cells.Cell(1, 2)[1].intensity, 4);
  // Filling row 1 must leave every cell of rows 0 and 2 empty.
  for (size_t b = 0; b < 4; ++b) EXPECT_TRUE(cells.Cell(0, b).empty() && cells.Cell(2, b).empty()) << b;
  // Refilling replaces the whole row, so bin 2 empties and bin 3 holds only the new point 0.
  Fill(cells, 1, {3});
  EXPECT_TRUE(cells.Cell(1, 2).empty());
  EXPECT_EQ(Heights(cells.Cell(1, 3)), (std::vector<int16_t>{0}));
}

TEST(ProfileSort_CellStore, RefillingARowReusesItsStorage) {
  CellStore cells;
  cells.Resize(2, 8);
  std::vector<uint32_t> bins(100);
  for (size_t i = 0; i < bins.size(); ++i) bins[i] = static_cast<uint32_t>(i % 8);
  Fill(cells, 0, bins);
  // The buffer address is kept so later fills can show they did not reallocate it.
  const PointRecord* storage = cells.RowPoints(0).data();
  for (int frame = 0; frame < 5; ++frame) {
    bins.resize(frame % 2 ? 90 : 110); // within the slack kept by the first fill
    // Shifting the bins by the frame number changes how the points spread across cells on every
    // refill.
    for (size_t i = 0; i < bins.size(); ++i) bins[i] = static_cast<uint32_t>((i + frame) % 8);
    Fill(cells, 0, bins);
    EXPECT_EQ(cells.RowPoints(0).data(), storage) << frame;
    EXPECT_EQ(cells.RowPoints(0).size(), bins.size());
  }
}

// Resizing with the same bin count keeps the filled rows, while changing the bin count clears
// every row.
TEST(ProfileSort_CellStore, GrowingTheRowsKeepsFilledRowsAndNewBinCountEmptiesAll) {
  CellStore cells;
  cells.Resize(2, 4);
  Fill(cells, 1, {1, 1});
  cells.Resize(3, 4);
  EXPECT_EQ(Heights(cells.Cell(1, 1)), (std::vector<int16_t>{0, 1}));
  EXPECT_TRUE(cells.Cell(2, 1).empty());
  cells.Resize(3, 5);
  for (size_t r = 0; r < 3; ++r)
    for (size_t b = 0; b < 5; ++b) EXPECT_TRUE(cells.Cell(r, b).empty()) << r << "," << b;
}

// Variable-length surfaces start small again at every set-up and grow to the same size.
TEST(ProfileSort_CellStore, ShrinkingKeepsRowStorageForTheNextGrowth) {
  CellStore cells;
  cells.Resize(6, 2);
  Fill(cells, 5, {0, 1, 1});
  const PointRecord* storage = cells.RowPoints(5).data();
  // Shrinking reports the new row count but keeps row 5's buffer for later.
  cells.Resize(4, 2);
  EXPECT_EQ(cells.Rows(), 4u);
  cells.Resize(6, 2);
  // The regrown row starts empty even though its old buffer survived.
  EXPECT_TRUE(cells.Cell(5, 1).empty());
  EXPECT_TRUE(cells.RowPoints(5).empty());
  Fill(cells, 5, {1});
  // Refilling the regrown row lands in the buffer it had before the shrink.
  EXPECT_EQ(cells.RowPoints(5).data(), storage);
}

TEST(ProfileSort_CellStore, BinOutsideTheRowIsRefusedAndLeavesTheRowEmpty) {
  CellStore cells;
  cells.Resize(1, 4);
  Fill(cells, 0, {1});
  // Bin 4 does not exist in a row of 4 bins; the refused fill also clears the point stored by the
  // previous fill.
  EXPECT_TL_THROW(Fill(cells, 0, {0, 4}), zERROR_PARAMETER, "");
  for (size_t b = 0; b < 4; ++b) EXPECT_TRUE(cells.Cell(0, b).empty()) << b;
}

// Points of two runs (heights numbering them across both), each run in bin order.
struct Runs {
  // Points of the first run are flagged firstMessage 1 and those of the second run 0.
  std::vector<PointRecord> first, second;
  std::vector<uint32_t> firstBins, secondBins;
};

Runs MakeRuns(const std::vector<uint32_t>& firstBins, const std::vector<uint32_t>& secondBins) {
  Runs runs{{}, {}, firstBins, secondBins};
  int16_t next = 0;
  for (size_t i = 0; i < firstBins.size(); ++i) runs.first.push_back({next++, 0, 1});
  for (size_t i = 0; i < secondBins.size(); ++i) runs.second.push_back({next++, 0, 0});
  return runs;
}

std::vector<std::vector<int16_t>> RowCells(const CellStore& cells, size_t row) {
  std::vector<std::vector<int16_t>> cellHeights;
  for (size_t b = 0; b < cells.Bins(); ++b) cellHeights.push_back(Heights(cells.Cell(row, b)));
  return cellHeights;
}

// AssignRow on the two runs joined together is the reference. In the interleaved case bin 0 must
// hold heights 0 and 1 from the first run, then 5 from the second.
TEST(ProfileSort_CellStore, MergedRunsGiveTheRowOfTheSortedPoints) {
  struct Case {
    const char* name;
    std::vector<uint32_t> first, second;
  };
  const std::vector<Case> cases = {
      {"interleaved bins", {0, 0, 2, 3, 3}, {0, 1, 1, 3, 4}},
      {"second run only", {}, {1, 1, 4}},
      {"first run only", {0, 4, 4}, {}},
      {"one bin", {2, 2}, {2, 2, 2}},
      {"disjoint", {3, 4}, {0, 1}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Runs runs = MakeRuns(c.first, c.second);
    std::vector<PointRecord> all = runs.first;
    all.insert(all.end(), runs.second.begin(), runs.second.end());
    std::vector<uint32_t> allBins = runs.firstBins;
    allBins.insert(allBins.end(), runs.secondBins.begin(), runs.secondBins.end());
    CellStore sorted, merged;
    // Only row 1 is filled, so row 0 stays empty in both stores.
    sorted.Resize(2, 5);
    merged.Resize(2, 5);
    sorted.AssignRow(1, all, allBins);
    merged.AssignMergedRow(1, runs.first, runs.firstBins, runs.second, runs.secondBins);
    EXPECT_EQ(RowCells(merged, 1), RowCells(sorted, 1));
    EXPECT_EQ(merged.RowPoints(1).size(), all.size());
  }
}

TEST(ProfileSort_CellStore, MergedRunsOutOfOrderOrRangeAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint32_t> first, second;
  };
  const std::vector<Case> cases = {
      {"first run descends", {0, 3, 2}, {1}},
      {"second run descends", {1}, {4, 0}},
      {"bin outside the row", {0, 1}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Runs runs = MakeRuns(c.first, c.second);
    CellStore cells;
    cells.Resize(1, 5);
    // The row is filled first, so an empty row after the throw shows that the refused merge
    // cleared it.
    Fill(cells, 0, {1, 2});
    EXPECT_TL_THROW(cells.AssignMergedRow(0, runs.first, runs.firstBins, runs.second, runs.secondBins),
                    zERROR_PARAMETER, "");
    EXPECT_TRUE(cells.RowPoints(0).empty());
    for (size_t b = 0; b < 5; ++b) EXPECT_TRUE(cells.Cell(0, b).empty()) << b;
  }
}

// Bin b holds points[starts[b], starts[b+1]). With starts {0, 2, 2, 4}, bin 0 gets heights 10 and
// 11, bin 1 none, and bin 2 gets 12 and 13.
TEST(ProfileSort_CellStore, BinnedRowTakesItsStartsAndRefusesBadOnes) {
  CellStore cells;
  cells.Resize(2, 3);
  const std::vector<PointRecord> points = {{10, 0, 1}, {11, 0, 1}, {12, 0, 0}, {13, 0, 0}};
  cells.AssignBinnedRow(1, points, std::vector<uint32_t>{0, 2, 2, 4});
  EXPECT_EQ(RowCells(cells, 1), (std::vector<std::vector<int16_t>>{{10, 11}, {}, {12, 13}}));

  struct Case {
    const char* name;
    std::vector<uint32_t> starts;
  };
  // Valid starts begin at 0, never fall, end at the point count, and give one more entry than
  // there are bins (4 for 3 bins).
  const std::vector<Case> bad = {
      {"not from 0", {1, 2, 2, 4}},
      {"falling", {0, 3, 2, 4}},
      {"not up to the point count", {0, 1, 2, 3}},
      {"too few starts", {0, 2, 4}},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    // Each bad case starts from a filled row so the clearing done by the refusal can be seen.
    cells.AssignBinnedRow(0, points, std::vector<uint32_t>{0, 1, 2, 4});
    EXPECT_TL_THROW(cells.AssignBinnedRow(0, points, c.starts), zERROR_PARAMETER, "");
    EXPECT_TRUE(cells.RowPoints(0).empty());
    for (size_t b = 0; b < 3; ++b) EXPECT_TRUE(cells.Cell(0, b).empty()) << b;
  }
}

TEST(ProfileSort_WorkingLists, PassesDropPointsWithoutTouchingTheStoredRow) {
  CellStore cells;
  cells.Resize(1, 3);
  // Bin 1 holds points 1 to 4, and of these only 1 and 2 carry the first-message flag.
  Fill(cells, 0, {0, 1, 1, 1, 1, 2}, 3); // points 0..2 from the first message
  WorkingLists lists;
  lists.Resize(3);
  lists.Load(cells, 0);
  EXPECT_EQ(Heights(lists.Items(1)), (std::vector<int16_t>{1, 2, 3, 4}));

  // This removes the item at index 1 of bin 1, which is height 2.
  lists.Remove(1, 1);
  EXPECT_EQ(Heights(lists.Items(1)), (std::vector<int16_t>{1, 3, 4}));
  // RemoveIf reports how many items it dropped; only height 4 matches.
  EXPECT_EQ(lists.RemoveIf(1, [](const PointRecord& p) { return p.height > 3; }), 1u);
  EXPECT_EQ(Heights(lists.Items(1)), (std::vector<int16_t>{1, 3}));
  lists.Truncate(1, 1);
  EXPECT_EQ(Heights(lists.Items(1)), (std::vector<int16_t>{1}));
  lists.Clear(2);
  EXPECT_EQ(lists.Count(2), 0u);
  EXPECT_EQ(Heights(lists.Items(0)), (std::vector<int16_t>{0})); // neighbours untouched

  lists.Load(cells, 0); // a later pass starts again from every point
  EXPECT_EQ(Heights(lists.Items(1)), (std::vector<int16_t>{1, 2, 3, 4}));
  // Dropping the two front items leaves height 3 first, and it has no first-message flag.
  lists.DropFront(1, 2); // the first message's points of the bin
  EXPECT_EQ(Heights(lists.Items(1)), (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(lists.Items(1)[0].firstMessage, 0);
  // A count larger than the list empties it without failing.
  lists.DropFront(1, 9);
  EXPECT_EQ(lists.Count(1), 0u);
  // None of the list edits change the cell held by the store.
  EXPECT_EQ(Heights(cells.Cell(0, 1)), (std::vector<int16_t>{1, 2, 3, 4}));
}

} // namespace
