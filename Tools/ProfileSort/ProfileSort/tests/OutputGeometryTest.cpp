// The geometry and the difference surface that the tool sends with its surfaces.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <vector>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zApi/zParallel.h>

#include "DifferenceSurface.h"
#include "OutputGeometry.h"

namespace {

using Nd::Tools::Grid;
constexpr int16_t N = -32768;

Grid<int16_t> MakeGrid(size_t rows, size_t cols, const std::vector<int16_t>& cells) {
  Grid<int16_t> grid;
  grid.Resize(rows, cols, N);
  for (size_t i = 0; i < cells.size(); ++i) grid.Data()[i] = cells[i];
  return grid;
}

std::vector<int16_t> Cells(const Grid<int16_t>& grid, size_t rows) {
  return {grid.Data(), grid.Data() + rows * grid.Cols()};
}

} // namespace

// A difference beyond 16 bits stays a difference: clamped to +-32767, never the null marker, and its
// magnitude is taken in 32 bits so that -32767 - 32767 is not "small".
TEST(ProfileSort_DifferenceSurface, ClampsToPlusMinus32767AndTakesMagnitudesIn32Bits) {
  const Grid<int16_t> heights = MakeGrid(2, 4, {-32767, 32767, 100, 5,
                                                32767, -32767, 100, -5});
  Grid<int16_t> out;
  out.Resize(2, 4, 7);
  Nd::Tools::BuildDifferenceSurface(heights, 2, 1, 3, out);
  EXPECT_THAT(Cells(out, 2), ::testing::ElementsAre(N, N, N, N,
                                                    32767, -32767, N, -10));
}

TEST(ProfileSort_DifferenceSurface, ThresholdAndNullCells) {
  struct Case {
    int32_t offsetY;
    int32_t threshold;
    std::vector<int16_t> expected; // rows 0..2 of a 3 x 3 surface
  };
  // Row 0: 10 N 30; row 1: 12 20 N; row 2: 9 25 40.
  const Grid<int16_t> heights = MakeGrid(3, 3, {10, N, 30, 12, 20, N, 9, 25, 40});
  const Case cases[] = {
      {0, 1, {N, N, N, N, N, N, N, N, N}},        // every difference 0: below any positive threshold
      {0, 0, {0, N, 0, 0, 0, N, 0, 0, 0}},        // threshold 0 keeps zero differences
      {1, 3, {N, N, N, N, N, N, -3, 5, N}},       // nulls on either side give null; |2| < 3 is dropped
      {2, 1, {N, N, N, N, N, N, -1, N, 10}},
      {5, 0, {N, N, N, N, N, N, N, N, N}},        // offset beyond the surface: all null
  };
  for (const Case& c : cases) {
    Grid<int16_t> out;
    out.Resize(4, 3, 99); // a row more than the surface: left alone
    Nd::Tools::BuildDifferenceSurface(heights, 3, c.offsetY, c.threshold, out);
    EXPECT_EQ(Cells(out, 3), c.expected) << "offset " << c.offsetY << ", threshold " << c.threshold;
    EXPECT_THAT(out.Row(3), ::testing::Each(99));
  }
}

TEST(ProfileSort_OutputGeometry, SurfaceBoxIsCentredOnTheSurface) {
  // A variable-length surface of 120 rows x 400 bins, centred on X = Y = 0.
  const zPoint3d64f scale{0.02, 0.05, 0.001};
  const zPoint3d64f offset{-400 * 0.02 / 2, -120 * 0.05 / 2, 1.5};
  EXPECT_DOUBLE_EQ(offset.x, -4.0);
  EXPECT_DOUBLE_EQ(offset.y, -3.0);
  const zRect3d64f box = Nd::Tools::SurfaceBox(120, 400, offset, scale);
  EXPECT_DOUBLE_EQ(box.x, 0.0);
  EXPECT_DOUBLE_EQ(box.y, 0.0);
  EXPECT_DOUBLE_EQ(box.width, 8.0);
  EXPECT_DOUBLE_EQ(box.length, 6.0);
  EXPECT_DOUBLE_EQ(box.height, 65.535);
  EXPECT_DOUBLE_EQ(box.z, 1.5 + 65.535 / 2);
}

TEST(ProfileSort_OutputGeometry, ZExtentFollowsTheNonNullHeightsOfTheSurfaceRows) {
  const Grid<int16_t> heights = MakeGrid(3, 2, {N, 100, -50, N, 30000, -30000});
  zRect3d64f box{1, 2, 3, 4, 5, 6};
  Nd::Tools::RefineZExtent(box, heights, 2, 2, 0.5, 0.01); // row 2 is not part of the surface
  EXPECT_DOUBLE_EQ(box.height, (100 - -50 + 1) * 0.01);
  EXPECT_DOUBLE_EQ(box.z, -50 * 0.01 + 0.5 + box.height / 2);
  EXPECT_DOUBLE_EQ(box.x, 1);

  // Copying the rows read on the way changes nothing else, and copies exactly those rows.
  std::vector<int16_t> copy(6, 7);
  zRect3d64f same{1, 2, 3, 4, 5, 6};
  Nd::Tools::RefineZExtent(same, heights, 2, 2, 0.5, 0.01, copy.data());
  EXPECT_DOUBLE_EQ(same.height, box.height);
  EXPECT_DOUBLE_EQ(same.z, box.z);
  EXPECT_EQ(copy, (std::vector<int16_t>{N, 100, -50, N, 7, 7}));

  const Grid<int16_t> empty = MakeGrid(2, 2, {N, N, N, N});
  zRect3d64f unchanged{1, 2, 3, 4, 5, 6};
  Nd::Tools::RefineZExtent(unchanged, empty, 2, 2, 0.5, 0.01);
  EXPECT_DOUBLE_EQ(unchanged.z, 3);
  EXPECT_DOUBLE_EQ(unchanged.height, 6);
}

// The range of one row is taken in vector lanes with a scalar tail: extremes and nulls in every
// position of a row longer than a few lanes, copied as they are.
TEST(ProfileSort_OutputGeometry, RowRangeFindsExtremesInEveryPosition) {
  constexpr size_t kBins = 37;
  for (size_t at = 0; at < kBins; ++at) {
    SCOPED_TRACE(at);
    std::vector<int16_t> row(kBins, 5), copy(kBins, 0);
    row[at] = -32767;
    row[(at + 11) % kBins] = 32767;
    row[(at + 5) % kBins] = N;
    const Nd::Tools::HeightRange range = Nd::Tools::RangeOfRow(row.data(), kBins, copy.data());
    EXPECT_EQ(range.low, -32767);
    EXPECT_EQ(range.high, 32767);
    EXPECT_EQ(copy, row);
  }
  const std::vector<int16_t> nulls(kBins, N);
  const Nd::Tools::HeightRange none = Nd::Tools::RangeOfRow(nulls.data(), kBins, nullptr);
  EXPECT_EQ(none.low, 32767);
  EXPECT_EQ(none.high, N);
}

// However the rows are cut into bands and however many workers copy them, every cell arrives and the
// range is that of the first `read` rows only.
TEST(ProfileSort_OutputGeometry, SurfaceCellsCopiedInBandsGiveTheWholeCopyAndRange) {
  const size_t pool = zParallel_ThreadCount();
  struct Case {
    const char* name;
    size_t sent, read, bins, workers, bandRows;
    bool intensity;
  };
  const Case cases[] = {
      {"one worker", 50, 50, 19, 1, 0, true},
      {"bands that do not divide the rows", 50, 50, 19, pool, 7, true},
      {"range of the first rows only, cut inside a band", 50, 23, 19, pool, 4, true},
      {"no range", 50, 0, 19, pool, 3, false},
      {"more workers than bands", 5, 5, 19, pool + 3, 2, true},
      {"automatic bands", 700, 690, 600, pool, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> heights(c.sent * c.bins);
    std::vector<uint8_t> intensities(heights.size());
    uint32_t seed = 17;
    for (size_t i = 0; i < heights.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      heights[i] = seed % 7 == 0 ? N : static_cast<int16_t>(static_cast<int32_t>(seed >> 8) % 20000 - 10000);
      intensities[i] = static_cast<uint8_t>(seed >> 24);
    }
    // The extremes lie in the last row read and the first row not read.
    if (c.read > 0) heights[(c.read - 1) * c.bins] = 12345;
    if (c.read < c.sent) heights[c.read * c.bins + 1] = 30000;
    int16_t low = 32767, high = N;
    for (size_t i = 0; i < c.read * c.bins; ++i)
      if (heights[i] != N) low = std::min(low, heights[i]), high = std::max(high, heights[i]);
    std::vector<int16_t> heightsTo(heights.size(), 1);
    std::vector<uint8_t> intensitiesTo(heights.size(), 1);
    const Nd::Tools::HeightRange range =
        Nd::Tools::CopySurfaceCells(heights.data(), c.intensity ? intensities.data() : nullptr, c.sent, c.read,
                                    c.bins, heightsTo.data(), intensitiesTo.data(), c.workers, c.bandRows);
    EXPECT_EQ(heightsTo, heights);
    if (c.intensity) EXPECT_EQ(intensitiesTo, intensities);
    else EXPECT_THAT(intensitiesTo, ::testing::Each(1));
    EXPECT_EQ(range.low, low);
    EXPECT_EQ(range.high, high);
  }
}

TEST(ProfileSort_OutputGeometry, RegionsWithAnUnmeasuredValueAreNotSent) {
  EXPECT_FALSE(Nd::Tools::HasRegion(Nd::Tools::NoRegion()));
  EXPECT_FALSE(Nd::Tools::HasRegion({0, 0, 0, 0, 0, -DBL_MAX}));
  EXPECT_TRUE(Nd::Tools::HasRegion({0, 0, 0, 0, 0, 0}));
}

TEST(ProfileSort_OutputGeometry, RoundedIndexRoundsHalfAwayFromZero) {
  EXPECT_EQ(Nd::Tools::RoundedIndex(1.25, 0.0, 0.5), 3);   // 2.5
  EXPECT_EQ(Nd::Tools::RoundedIndex(-1.25, 0.0, 0.5), -3); // -2.5
  EXPECT_EQ(Nd::Tools::RoundedIndex(1.2, 0.2, 0.5), 2);
  EXPECT_EQ(Nd::Tools::RoundedIndex(1.0, 0.0, 0.0), INT64_MAX); // saturates, no undefined conversion
}
