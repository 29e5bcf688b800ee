/*
 * Tests the surface filters of ProfileSortAlgoUtils. FillGapsY fills short null runs down each
 * column by interpolation; AverageX and AverageY take moving means along rows and down columns;
 * their zParallel workers; and SmoothSurface and FillAndSmoothSurface run these in row bands. Each
 * test builds small row-major Surface objects and passes SurfaceView handles into a filter. The
 * cells are compared against a hand-worked table, a direct recomputation by WindowMean, or the
 * same filtering done serially, on one thread or on the baseline vectors. The lower-level calls
 * need a FilterWorkspace prepared for the surface width first, while the band drivers are handed a
 * fresh one. Bad shapes and ranges throw zERROR_PARAMETER from direct calls and are returned as
 * that code by the workers.
 */
#include <algorithm>
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include <tl/ExpectTlThrow.h>
#include <zApi/zParallel.h>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {
namespace {

constexpr int16_t N = kHeightNull;

// A small owned surface for the filters.
template <class T> struct Surface {
  // The surface has rows by cols cells stored row-major, so cell (r, c) is at r * cols + c.
  size_t rows = 0, cols = 0;
  std::vector<T> cells;

  Surface(size_t r, size_t c, T fill) : rows(r), cols(c), cells(r * c, fill) {}
  // Views point at cells.data(), so they stay usable only while cells keeps the same storage.
  SurfaceView<T> View() { return {cells.data(), rows, cols}; }
  SurfaceView<const T> ConstView() const { return {cells.data(), rows, cols}; }
  T& At(size_t r, size_t c) { return cells[r * cols + c]; }
  // Copies column c top to bottom, for comparing one column with a table or with WindowMean.
  std::vector<T> Column(size_t c) const {
    std::vector<T> column;
    for (size_t r = 0; r < rows; ++r) column.push_back(cells[r * cols + c]);
    return column;
  }
};

// A column surface (one column) from `values`.
Surface<int16_t> ColumnOf(const std::vector<int16_t>& values) {
  Surface<int16_t> s(values.size(), 1, N);
  s.cells = values;
  return s;
}

// Deterministic pseudo-random heights with about one null in five.
Surface<int16_t> RandomSurface(size_t rows, size_t cols, uint64_t seed) {
  Surface<int16_t> s(rows, cols, N);
  for (int16_t& z : s.cells) {
    // A 64-bit linear congruential step; the top 31 bits feed both choices, so the same seed
    // always gives the same surface.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const uint32_t r = static_cast<uint32_t>(seed >> 33);
    // r % 5 == 0 makes about one cell in five null. The rest are r % 20001 (0 to 20000) shifted to
    // -10000 to 10000.
    z = r % 5 == 0 ? N : static_cast<int16_t>(static_cast<int32_t>(r % 20001) - 10000);
  }
  return s;
}

// The mean of the non-null values of `values` in [i - h, i + h], from the definition.
int16_t WindowMean(const std::vector<int16_t>& values, size_t i, int32_t h) {
  int64_t sum = 0, count = 0;
  // Window bins past either end and null bins are skipped, so edge windows average only what is
  // there. The 64-bit sum keeps wide windows of extreme heights exact.
  for (int64_t k = static_cast<int64_t>(i) - h; k <= static_cast<int64_t>(i) + h; ++k) {
    if (k < 0 || k >= static_cast<int64_t>(values.size()) || values[static_cast<size_t>(k)] == N) continue;
    sum += values[static_cast<size_t>(k)];
    ++count;
  }
  // Integer division truncates toward zero (for example -7 / 2 = -3), and an all-null window gives
  // N. The filters must match this exactly.
  return count ? static_cast<int16_t>(sum / count) : N;
}

struct GapCase {
  const char* name;
  int32_t maxGap;
  std::vector<int16_t> column;
  std::vector<int16_t> expected;
};

TEST(ProfileSort_FillGapsY, FillsShortInnerRunsByTruncatedInterpolation) {
  // Filled values lie on the straight line between the bounding heights, truncated. 0 to 8 over a
  // run of 3 gives 2, 4, 6, and a single null between 0 and -7 is -3.5, giving -3. Only runs with
  // a height on both sides and no longer than maxGap are filled.
  const std::vector<GapCase> cases = {
      {"run of 3 within 3", 3, {0, N, N, N, 8}, {0, 2, 4, 6, 8}},
      {"run of 4 beyond 3", 3, {0, N, N, N, N, 8}, {0, N, N, N, N, 8}},
      {"leading and trailing nulls stay", 3, {N, N, 4, N, 6, N, N}, {N, N, 4, 5, 6, N, N}},
      {"negative steps truncate toward zero", 2, {0, N, -7}, {0, -3, -7}},
      {"full height range", 1, {-32767, N, 32767}, {-32767, 0, 32767}},
      {"gap 0 fills nothing", 0, {0, N, 8}, {0, N, 8}},
  };
  FilterWorkspace workspace;
  // One column and one worker suit these single-column surfaces, and the one workspace is reused
  // across all cases.
  workspace.Prepare(1, 1);
  for (const GapCase& c : cases) {
    Surface<int16_t> s = ColumnOf(c.column);
    FillGapsY(s.View(), {}, c.maxGap, workspace);
    EXPECT_EQ(s.cells, c.expected) << c.name;
  }
}

TEST(ProfileSort_FillGapsY, ColumnsAreIndependentAndIntensitiesFollow) {
  Surface<int16_t> heights(5, 2, N);
  Surface<uint8_t> intensities(5, 2, 0);
  const std::vector<int16_t> left = {0, N, N, N, 8}, right = {10, 20, N, N, N};
  // The left column's run of 3 is filled in both heights and intensities (100 to 200 in steps of
  // 25). The right column's run reaches the bottom edge, so neither its heights nor its
  // intensities of 9 change.
  const std::vector<uint8_t> leftI = {100, 0, 0, 0, 200};
  for (size_t r = 0; r < 5; ++r) {
    heights.At(r, 0) = left[r];
    heights.At(r, 1) = right[r];
    intensities.At(r, 0) = leftI[r];
    intensities.At(r, 1) = 9;
  }
  FilterWorkspace workspace;
  workspace.Prepare(2, 1);
  FillGapsY(heights.View(), intensities.View(), 3, workspace);
  EXPECT_EQ(heights.Column(0), (std::vector<int16_t>{0, 2, 4, 6, 8}));
  EXPECT_EQ(heights.Column(1), right);
  EXPECT_EQ(intensities.Column(0), (std::vector<uint8_t>{100, 125, 150, 175, 200}));
  EXPECT_EQ(intensities.Column(1), (std::vector<uint8_t>(5, 9)));
}

TEST(ProfileSort_FillGapsY, WorkersOnColumnBlocksGiveTheSingleCallsCells) {
  // Widths below, at and across the blocks the workers share out.
  for (const size_t cols : {size_t{5}, size_t{32}, size_t{33}, size_t{301}}) {
    SCOPED_TRACE(cols);
    // The column count doubles as the seed. Intensities k * 37 wrap to a byte, so neighbouring
    // cells differ.
    const Surface<int16_t> original = RandomSurface(200, cols, cols);
    Surface<uint8_t> intensities(200, cols, 0);
    for (size_t k = 0; k < intensities.cells.size(); ++k) intensities.cells[k] = static_cast<uint8_t>(k * 37);
    Surface<int16_t> serial = original, parallel = original;
    Surface<uint8_t> serialI = intensities, parallelI = intensities;
    FilterWorkspace workspace;
    workspace.Prepare(cols, 1);
    FillGapsY(serial.View(), serialI.View(), 3, workspace);
    FillGapsY(parallel.View(), parallelI.View(), 3, workspace, zParallel_ThreadCount());
    // Makes sure the comparison is not vacuous: the random surface must contain at least one run
    // the fill changes.
    EXPECT_NE(serial.cells, original.cells); // runs were filled
    EXPECT_EQ(parallel.cells, serial.cells);
    EXPECT_EQ(parallelI.cells, serialI.cells);
  }
}

TEST(ProfileSort_FillGapsY, RefusesMismatchedShapes) {
  Surface<int16_t> heights(4, 3, 0);
  Surface<uint8_t> intensities(4, 2, 0);
  FilterWorkspace workspace;
  workspace.Prepare(3, 1);
  // Intensities of 2 columns against heights of 3 are refused. Then a workspace prepared for 2
  // columns is refused for 3-column heights, even with no intensities.
  EXPECT_TL_THROW(FillGapsY(heights.View(), intensities.View(), 2, workspace), zERROR_PARAMETER, "");
  workspace.Prepare(2, 1);
  EXPECT_TL_THROW(FillGapsY(heights.View(), {}, 2, workspace), zERROR_PARAMETER, "");
}

TEST(ProfileSort_AverageX, MeanOfTheNonNullBinsInTheWindow) {
  Surface<int16_t> s(1, 3, N);
  s.cells = {10, N, 20};
  std::vector<int16_t> buffer(3);
  // Rows [0, 1) with window 1: the null middle bin becomes (10 + 20) / 2 = 15. Each end averages
  // with the null neighbour and so keeps its value.
  AverageX(s.View(), 0, 1, 1, buffer);
  EXPECT_EQ(s.cells, (std::vector<int16_t>{10, 15, 20}));

  s.cells = {-3, -4, N};
  AverageX(s.View(), 0, 1, 1, buffer);
  EXPECT_EQ(s.cells, (std::vector<int16_t>{-3, -3, -4})); // -7 / 2 truncates toward zero

  s.cells = {10, N, 20};
  // Window 0 leaves the row as it was, nulls included.
  AverageX(s.View(), 0, 1, 0, buffer);
  EXPECT_EQ(s.cells, (std::vector<int16_t>{10, N, 20}));
}

TEST(ProfileSort_AverageX, MatchesTheWindowDefinitionOnlyInsideTheRowRange) {
  for (const int32_t h : {1, 2, 5, 40}) {
    const Surface<int16_t> original = RandomSurface(6, 29, 100 + h);
    Surface<int16_t> s = original;
    std::vector<int16_t> buffer(29);
    // Only rows 2, 3 and 4 of the half-open range [2, 5) may change. h 40 exceeds the 29 bins, so
    // every window there spans the whole row.
    AverageX(s.View(), 2, 5, h, buffer);
    for (size_t r = 0; r < 6; ++r) {
      const std::vector<int16_t> source(original.cells.begin() + r * 29, original.cells.begin() + (r + 1) * 29);
      for (size_t b = 0; b < 29; ++b) {
        const int16_t expected = r >= 2 && r < 5 ? WindowMean(source, b, h) : source[b];
        ASSERT_EQ(s.At(r, b), expected) << "h " << h << " row " << r << " bin " << b;
      }
    }
  }
}

TEST(ProfileSort_AverageX, RefusesARangeOutsideTheSurfaceOrAShortBuffer) {
  Surface<int16_t> s(4, 5, 0);
  std::vector<int16_t> buffer(5), shortBuffer(4);
  // Refused in turn: end 5 past 4 rows, begin after end, and a buffer shorter than the 5 columns.
  EXPECT_TL_THROW(AverageX(s.View(), 0, 5, 1, buffer), zERROR_PARAMETER, "");
  EXPECT_TL_THROW(AverageX(s.View(), 3, 2, 1, buffer), zERROR_PARAMETER, "");
  EXPECT_TL_THROW(AverageX(s.View(), 0, 4, 1, shortBuffer), zERROR_PARAMETER, "");
}

TEST(ProfileSort_AverageY, MatchesTheWindowDefinitionInItsColumns) {
  for (const int32_t h : {1, 3, 50}) {
    const Surface<int16_t> source = RandomSurface(37, 9, 7 + h);
    // Target cells start at 1234, so any write by AverageY outside columns [2, 7) would show.
    Surface<int16_t> target(37, 9, 1234);
    FilterWorkspace workspace;
    workspace.Prepare(9, 1);
    AverageY(source.ConstView(), target.View(), 2, 7, h, workspace);
    for (size_t c = 0; c < 9; ++c) {
      const std::vector<int16_t> column = source.Column(c);
      for (size_t r = 0; r < 37; ++r) {
        const int16_t expected = c >= 2 && c < 7 ? WindowMean(column, r, h) : int16_t{1234};
        ASSERT_EQ(target.At(r, c), expected) << "h " << h << " row " << r << " col " << c;
      }
    }
  }
}

TEST(ProfileSort_AverageY, WindowZeroCopiesItsColumns) {
  const Surface<int16_t> source = RandomSurface(5, 4, 3);
  Surface<int16_t> target(5, 4, 77);
  FilterWorkspace workspace;
  workspace.Prepare(4, 1);
  // With h 0, columns 1 and 2 are copied from the source, while columns 0 and 3 keep 77.
  AverageY(source.ConstView(), target.View(), 1, 3, 0, workspace);
  for (size_t r = 0; r < 5; ++r) {
    EXPECT_EQ(target.At(r, 0), 77);
    EXPECT_EQ(target.At(r, 1), source.cells[r * 4 + 1]);
    EXPECT_EQ(target.At(r, 2), source.cells[r * 4 + 2]);
    EXPECT_EQ(target.At(r, 3), 77);
  }
}

TEST(ProfileSort_AverageY, RefusesTheSourceAsTargetAndOtherShapes) {
  Surface<int16_t> s(5, 4, 0), narrow(5, 3, 0), target(5, 4, 0);
  FilterWorkspace workspace;
  workspace.Prepare(4, 1);
  // Refused in turn: the target being the source itself, a target narrower than the source, a
  // column range past 4 columns, and a workspace never prepared.
  EXPECT_TL_THROW(AverageY(s.ConstView(), s.View(), 0, 4, 1, workspace), zERROR_PARAMETER, "");
  EXPECT_TL_THROW(AverageY(s.ConstView(), narrow.View(), 0, 3, 1, workspace), zERROR_PARAMETER, "");
  EXPECT_TL_THROW(AverageY(s.ConstView(), target.View(), 0, 5, 1, workspace), zERROR_PARAMETER, "");
  FilterWorkspace unprepared;
  EXPECT_TL_THROW(AverageY(s.ConstView(), target.View(), 0, 4, 1, unprepared), zERROR_PARAMETER, "");
}

// Heights at the ends of the range, where a mean taken in floating point is closest to failing.
Surface<int16_t> ExtremeSurface(size_t rows, size_t cols, uint64_t seed) {
  Surface<int16_t> s(rows, cols, N);
  const int16_t extremes[] = {32767, -32767, 32766, -32766, 1, -1, 0};
  for (int16_t& z : s.cells) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const uint32_t r = static_cast<uint32_t>(seed >> 33);
    const int16_t any = static_cast<int16_t>(static_cast<int32_t>(r % 65535) - 32767);
    // Of the nine residues of r, 0 gives null, 1 to 6 pick one of the seven extremes, and 7 and 8
    // give any height from -32767 to 32767.
    z = r % 9 == 0 ? N : r % 9 < 7 ? extremes[(r >> 8) % 7] : any;
  }
  return s;
}

TEST(ProfileSort_Smoothing, MeansOfExtremeHeightsAreTheIntegerQuotients) {
  // Windows up to 511 values take their means in float, wider ones by integer division: both sides of
  // the switch, with sums near the ends of the range.
  for (const int32_t h : {1, 3, 255, 256}) {
    SCOPED_TRACE(h);
    // 700 bins leave full-width windows away from the ends even at h 256, so both mean paths see
    // complete windows.
    const size_t length = 700;
    const Surface<int16_t> original = ExtremeSurface(3, length, 40 + h);
    Surface<int16_t> s = original;
    std::vector<int16_t> buffer(length);
    AverageX(s.View(), 0, 3, h, buffer);
    for (size_t r = 0; r < 3; ++r) {
      const std::vector<int16_t> source(original.cells.begin() + r * length, original.cells.begin() + (r + 1) * length);
      for (size_t b = 0; b < length; ++b)
        ASSERT_EQ(s.At(r, b), WindowMean(source, b, h)) << "row " << r << " bin " << b;
    }

    // The same check runs down the columns of a 700-row surface with a different seed.
    const Surface<int16_t> columns = ExtremeSurface(length, 3, 80 + h);
    Surface<int16_t> target(length, 3, 0);
    FilterWorkspace workspace;
    workspace.Prepare(3, 1);
    AverageY(columns.ConstView(), target.View(), 0, 3, h, workspace);
    for (size_t c = 0; c < 3; ++c) {
      const std::vector<int16_t> column = columns.Column(c);
      for (size_t r = 0; r < length; ++r)
        ASSERT_EQ(target.At(r, c), WindowMean(column, r, h)) << "col " << c << " row " << r;
    }
  }
}

TEST(ProfileSort_Smoothing, WindowsBeyond16BitSumsDoNotOverflow) {
  // 70000 heights of 32767 sum to more than 2^31.
  constexpr size_t kLong = 70000;
  Surface<int16_t> row(1, kLong, 32767);
  row.At(0, 0) = -32767;
  std::vector<int16_t> buffer(kLong);
  // Window 40000 on 70000 bins: bin 0 sees bins 0 to 40000, one -32767 and 40000 of 32767, while
  // the last bin sees only 32767s.
  AverageX(row.View(), 0, 1, 40000, buffer);
  EXPECT_EQ(row.At(0, kLong - 1), 32767);
  EXPECT_EQ(row.At(0, 0), 32765); // 39999 x 32767 / 40001, truncated

  Surface<int16_t> column(kLong, 1, 32767), target(kLong, 1, 0);
  column.At(0, 0) = -32767;
  FilterWorkspace workspace;
  workspace.Prepare(1, 1);
  // The same row done as a column, through AverageY.
  AverageY(column.ConstView(), target.View(), 0, 1, 40000, workspace);
  EXPECT_EQ(target.At(kLong - 1, 0), 32767);
  EXPECT_EQ(target.At(0, 0), 32765);
}

TEST(ProfileSort_SmoothingWorkers, ParallelResultEqualsTheSingleCall) {
  const Surface<int16_t> original = RandomSurface(301, 57, 99);
  FilterWorkspace workspace;
  // The workspace gets a row buffer for each pool thread, since every share of the X worker needs
  // one (see the failure test below).
  workspace.Prepare(57, zParallel_ThreadCount());

  Surface<int16_t> serialX = original, parallelX = original;
  AverageX(serialX.View(), 0, 301, 3, workspace.RowBuffer(0));
  SmoothingJob jobX{parallelX.View(), {}, 3, &workspace};
  // The count passed to zParallel_Execute is the 301 rows for the X job and the 57 columns for the
  // Y job at 501. The Y job reads the source and writes a separate target.
  ASSERT_EQ(zParallel_Execute(AverageXWorker, &jobX, 301, workspace.Workers()), zOK);
  EXPECT_EQ(parallelX.cells, serialX.cells);

  Surface<int16_t> source = original, serialY(301, 57, 0), parallelY(301, 57, 0);
  AverageY(source.ConstView(), serialY.View(), 0, 57, 4, workspace);
  SmoothingJob jobY{source.View(), parallelY.View(), 4, &workspace};
  ASSERT_EQ(zParallel_Execute(AverageYWorker, &jobY, 57, workspace.Workers()), zOK);
  EXPECT_EQ(parallelY.cells, serialY.cells);
}

TEST(ProfileSort_SmoothingWorkers, SmoothingWorkerReportsFailure) {
  Surface<int16_t> s = RandomSurface(40, 8, 5);
  Surface<int16_t> target(40, 8, 0), wrongTarget(40, 7, 0);
  FilterWorkspace oneWorker;
  oneWorker.Prepare(8, 1);

  // More shares than the workspace has row buffers: the extra share fails, and the call reports it.
  if (zParallel_ThreadCount() > 1) {
    SmoothingJob job{s.View(), {}, 2, &oneWorker};
    EXPECT_EQ(zParallel_Execute(AverageXWorker, &job, 40, 0), zERROR_PARAMETER);
  }
  // These faults are returned as zERROR_PARAMETER, not thrown: a null workspace for either worker,
  // a target one column short, and a null job.
  SmoothingJob noWorkspace{s.View(), target.View(), 2, nullptr};
  EXPECT_EQ(zParallel_Execute(AverageXWorker, &noWorkspace, 40, 1), zERROR_PARAMETER);
  EXPECT_EQ(zParallel_Execute(AverageYWorker, &noWorkspace, 8, 1), zERROR_PARAMETER);
  SmoothingJob badShape{s.View(), wrongTarget.View(), 2, &oneWorker};
  EXPECT_EQ(zParallel_Execute(AverageYWorker, &badShape, 8, 1), zERROR_PARAMETER);
  EXPECT_EQ(zParallel_Execute(AverageXWorker, nullptr, 40, 1), zERROR_PARAMETER);
}

// The whole filter in row bands, fused or not, on one thread or several, against AverageX over all
// rows followed by AverageY over all columns (both checked against the window definition above).
TEST(ProfileSort_SmoothSurface, EqualsTheXThenYFiltersOnEveryPath) {
  struct Case {
    const char* name;
    size_t rows, cols;
    int32_t hx, hy;
  };
  const Case cases[] = {
      {"both, small windows", 301, 57, 3, 3},
      {"X only", 40, 33, 2, 0},
      {"Y only", 40, 33, 0, 4},
      {"windows wider than the surface", 9, 6, 10, 12},
      {"X windows beyond the direct sums", 60, 90, 8, 2},
      {"means by integer division", 700, 3, 1, 300},
      {"X means by integer division", 5, 700, 300, 2},
      {"ring too large: X in place first", 30, 700, 2, 800},
      {"X sums beyond 32 bits", 3, 70000, 40000, 1},
      {"Y sums beyond 32 bits", 70000, 2, 1, 40000},
  };
  for (const Case& c : cases) {
    // Each case runs with one worker and with the whole pool. SmoothSurface gets an unprepared
    // workspace, so it must size the buffers itself.
    for (const size_t workers : {size_t{1}, static_cast<size_t>(zParallel_ThreadCount())}) {
      SCOPED_TRACE(testing::Message() << c.name << ", workers " << workers);
      const Surface<int16_t> original = ExtremeSurface(c.rows, c.cols, c.rows * 31 + c.cols);
      Surface<int16_t> expected = original;
      FilterWorkspace reference;
      reference.Prepare(c.cols, 1);
      // Reference: AverageX in place over all rows, then AverageY into a fresh surface when hy >
      // 0. hx 0 leaves the heights as they were.
      AverageX(expected.View(), 0, c.rows, c.hx, reference.RowBuffer(0));
      if (c.hy > 0) {
        Surface<int16_t> smoothed(c.rows, c.cols, 0);
        AverageY(expected.ConstView(), smoothed.View(), 0, c.cols, c.hy, reference);
        expected = smoothed;
      }
      Surface<int16_t> heights = original, target(c.rows, c.cols, 1234);
      FilterWorkspace workspace;
      ASSERT_EQ(SmoothSurface(heights.View(), target.View(), c.hx, c.hy, workers, workspace), zOK);
      // With hy > 0 the result is in target; otherwise the heights themselves hold it.
      EXPECT_EQ(c.hy > 0 ? target.cells : heights.cells, expected.cells);
    }
  }
}

// Bands start their window sums afresh from the rows around their first: however the rows are cut
// and however many workers take the bands, the cells are those of one pass on one thread.
TEST(ProfileSort_SmoothSurface, AnyCutIntoBandsGivesTheCellsOfOnePass) {
  const size_t pool = zParallel_ThreadCount();
  struct Case {
    const char* name;
    size_t rows, cols;
    int32_t hx, hy;
    size_t bandRows, workers;
  };
  // bandRows 0 asks for automatic bands. pool + 3 workers face only 3 bands, since 10 rows in
  // bands of 4 make 3.
  const Case cases[] = {
      {"bands that do not divide the rows", 301, 57, 3, 3, 7, pool},
      {"bands of one row", 40, 33, 3, 3, 1, pool},
      {"bands shorter than the window", 60, 20, 2, 9, 4, pool},
      {"one row", 1, 57, 3, 3, 1, pool},
      {"more workers than bands", 10, 57, 3, 3, 4, pool + 3},
      {"ring too large: X in place first, in bands", 30, 700, 2, 800, 7, pool},
      {"X only, in bands", 50, 33, 3, 0, 6, pool},
      {"automatic bands", 2000, 438, 3, 3, 0, pool},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Surface<int16_t> original = ExtremeSurface(c.rows, c.cols, c.rows * 7 + c.cols);
    Surface<int16_t> single = original, singleTarget(c.rows, c.cols, 0);
    FilterWorkspace one;
    // The reference is one worker with the default bands.
    ASSERT_EQ(SmoothSurface(single.View(), singleTarget.View(), c.hx, c.hy, 1, one), zOK);
    Surface<int16_t> banded = original, bandedTarget(c.rows, c.cols, 1234);
    FilterWorkspace many;
    ASSERT_EQ(SmoothSurface(banded.View(), bandedTarget.View(), c.hx, c.hy, c.workers, many, c.bandRows), zOK);
    if (c.hy > 0) EXPECT_EQ(bandedTarget.cells, singleTarget.cells);
    else EXPECT_EQ(banded.cells, single.cells);
  }
}

// Heights with null runs down the columns of 1 to 9 rows (some at the top and bottom, some longer
// than the gap fill takes) and intensities that differ from cell to cell.
struct GappySurface {
  Surface<int16_t> heights;
  Surface<uint8_t> intensities;
};
GappySurface GappyOf(size_t rows, size_t cols, uint64_t seed) {
  GappySurface g{ExtremeSurface(rows, cols, seed), Surface<uint8_t>(rows, cols, 0)};
  for (size_t c = 0; c < cols; ++c) {
    for (size_t r = 0; r < rows;) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const uint32_t x = static_cast<uint32_t>(seed >> 33);
      // One draw in four starts a null run of 1 to 9 rows. The next run starts 1 to 4 rows after
      // this one ends, and runs at the bottom are cut off by the min with rows.
      const size_t run = x % 4 == 0 ? 1 + (x >> 4) % 9 : 0;
      for (size_t k = r; k < std::min(rows, r + run); ++k) g.heights.At(k, c) = N;
      r += run + 1 + (x >> 12) % 4;
    }
  }
  // Intensities k * 37 + 11 wrap to a byte, so a filled cell differs from what it held.
  for (size_t k = 0; k < g.intensities.cells.size(); ++k) g.intensities.cells[k] = static_cast<uint8_t>(k * 37 + 11);
  return g;
}

// Vectors as wide as the processor has, or the baseline, for the life of the object.
struct BaselineVectors {
  // The destructor always calls UseBaselineVectors(false), so a failed assertion leaving the scope
  // early does not carry the baseline setting into later code.
  explicit BaselineVectors(bool baseline) { UseBaselineVectors(baseline); }
  ~BaselineVectors() { UseBaselineVectors(false); }
};

// The gap fill run inside the smoothing bands (on each band's own copy of the rows it reads) gives
// the cells of the gap fill over the whole surface followed by the smoothing, on the baseline
// vectors, however the rows are cut: runs that cross band edges, that start above the rows a band
// reads, longer than the fill takes; intensities filled by the band that writes their rows.
TEST(ProfileSort_FillAndSmoothSurface, GivesTheCellsOfTheFillThenTheSmoothing) {
  const size_t pool = zParallel_ThreadCount();
  struct Case {
    const char* name;
    size_t rows, cols;
    int32_t maxGap, hx, hy;
    size_t bandRows, workers;
    bool intensity;
  };
  const Case cases[] = {
      {"one band", 301, 57, 3, 3, 3, 0, 1, true},
      {"bands that do not divide the rows", 301, 57, 3, 3, 3, 7, pool, true},
      {"bands of one row, runs across many", 90, 33, 5, 2, 1, 1, pool, true},
      {"bands shorter than the gap", 120, 40, 8, 1, 2, 3, pool, true},
      {"no intensities", 200, 35, 2, 3, 3, 11, pool, false},
      {"a gap as long as the surface", 60, 20, 1000000, 2, 2, 9, pool, true},
      {"one row", 1, 57, 3, 3, 3, 1, pool, true},
      {"more workers than bands", 12, 57, 3, 3, 3, 4, pool + 3, true},
      {"automatic bands", 2000, 438, 3, 3, 3, 0, pool, true},
      {"X in place first: the fill runs on its own", 30, 700, 2, 2, 800, 7, pool, true},
      {"no Y window: the fill runs on its own", 40, 33, 3, 2, 0, 5, pool, true},
      {"no gap fill", 40, 33, 0, 2, 2, 5, pool, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GappySurface original = GappyOf(c.rows, c.cols, c.rows * 13 + c.cols);
    GappySurface expected = original;
    Surface<int16_t> expectedTarget(c.rows, c.cols, 0);
    {
      // The reference runs on the baseline vectors: gap fill over the whole surface, then
      // SmoothSurface with one worker. The scope ends the baseline setting before the tested call.
      const BaselineVectors baseline(true);
      FilterWorkspace one;
      one.Prepare(c.cols, 1);
      FillGapsY(expected.heights.View(), c.intensity ? expected.intensities.View() : SurfaceView<uint8_t>{},
                c.maxGap, one);
      ASSERT_EQ(SmoothSurface(expected.heights.View(), expectedTarget.View(), c.hx, c.hy, 1, one), zOK);
    }
    GappySurface result = original;
    Surface<int16_t> target(c.rows, c.cols, 1234);
    FilterWorkspace many;
    // The tested call runs on the processor's full vectors in bands, so equality also ties the
    // wide vector path to the baseline.
    ASSERT_EQ(FillAndSmoothSurface(result.heights.View(),
                                   c.intensity ? result.intensities.View() : SurfaceView<uint8_t>{}, c.maxGap,
                                   target.View(), c.hx, c.hy, c.workers, many, c.bandRows),
              zOK);
    if (c.hy > 0) EXPECT_EQ(target.cells, expectedTarget.cells);
    else EXPECT_EQ(result.heights.cells, expected.heights.cells);
    // Intensities are compared in every case, including when hy is 0 and the fill runs on its own.
    EXPECT_EQ(result.intensities.cells, expected.intensities.cells);
    // Guards against vacuous equality; with two rows or fewer there may be no inner run to fill.
    if (c.intensity && c.maxGap > 0 && c.rows > 2) {
      EXPECT_NE(expected.intensities.cells, original.intensities.cells); // runs were filled
    }
  }
}

TEST(ProfileSort_FillAndSmoothSurface, RefusesIntensitiesOfAnotherShape) {
  Surface<int16_t> heights(6, 4, 0), target(6, 4, 0);
  Surface<uint8_t> intensities(6, 3, 0);
  FilterWorkspace workspace;
  // Intensities of 3 columns against 4-column heights are refused, even with a fresh workspace.
  EXPECT_TL_THROW(FillAndSmoothSurface(heights.View(), intensities.View(), 2, target.View(), 1, 1, 1, workspace),
                  zERROR_PARAMETER, "");
}

// The rings are sized for the call at hand: the rows a narrow surface took, at a later surface's width,
// would hold far more than it needs (tens of megabytes here).
TEST(ProfileSort_FilterWorkspace, RingsFollowTheRowsAskedForAtTheCurrentWidth) {
  FilterWorkspace workspace;
  // With Prepare(width, workers, ringRows, gapRows), each worker's ring holds ringRows rows and
  // its gap ring gapRows rows of the current width.
  workspace.Prepare(10, 2, 5000, 3000);
  EXPECT_EQ(workspace.Ring(1).size(), 5000u * 10);
  EXPECT_EQ(workspace.GapRing(1).size(), 3000u * 10);
  // Re-preparing at width 4000 with 8 and 4 rows gives rings of 32000 and 16000 cells rather than
  // 5000 rows of the new width. GapLastRows holds one row of the width.
  workspace.Prepare(4000, 2, 8, 4);
  EXPECT_EQ(workspace.Ring(1).size(), 8u * 4000);
  EXPECT_EQ(workspace.GapRing(1).size(), 4u * 4000);
  EXPECT_EQ(workspace.GapLastRows(1).size(), 4000u);
  // Without row counts the rings are left empty.
  workspace.Prepare(4000, 2);
  EXPECT_TRUE(workspace.Ring(0).empty());
  EXPECT_TRUE(workspace.GapRing(0).empty());
}

TEST(ProfileSort_SmoothSurface, RefusesTheSourceAsTargetAndOtherShapes) {
  Surface<int16_t> s(5, 4, 0), narrow(5, 3, 0);
  FilterWorkspace workspace;
  // A target equal to the heights, and a target narrower than them, are both refused.
  EXPECT_TL_THROW(SmoothSurface(s.View(), s.View(), 1, 1, 1, workspace), zERROR_PARAMETER, "");
  EXPECT_TL_THROW(SmoothSurface(s.View(), narrow.View(), 1, 1, 1, workspace), zERROR_PARAMETER, "");
  EXPECT_EQ(SmoothSurface(s.View(), {}, 1, 0, 1, workspace), zOK); // X only needs no target
}

} // namespace
} // namespace Nd::Tools
