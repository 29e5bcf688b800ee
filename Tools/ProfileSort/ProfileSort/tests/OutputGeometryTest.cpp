// The geometry and the difference surface that the tool sends with its surfaces.
#include <cfloat>
#include <cstdint>
#include <vector>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
