// The intensity generation on small grids whose results are worked out by hand, and on grids with
// nulls against a plain point-by-point resampling.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <tl/TlTestSupport.h>
#include <zApi/zType.h>

#include "SurfaceConverter.h"

namespace {

using Nd::Tools::GenerateIntensityFromHeightmap;
// The 16-bit null height. It marks points with no height in both the target and source grids.
constexpr int16_t N = z16S_NULL;

// Builds a rows x cols 16-bit array with the default allocator and copies `values` into it row by
// row. `values` must hold rows*cols entries, so the 0 x 0 case passes an empty vector and copies
// nothing.
Tl::Object Heights(size_t rows, size_t cols, const std::vector<int16_t>& values) {
  Tl::Object a;
  EXPECT_EQ(zArray2_Construct(a.Out(), z16s_Type(), rows, cols, nullptr), zOK);
  std::copy(values.begin(), values.end(), static_cast<int16_t*>(zArray2_Data(a.Get())));
  return a;
}

// Reads a result as its 8-bit bytes in row order and widens each one to int, so EXPECT_EQ can
// compare it with plain int vectors.
std::vector<int> Values(zArray2 a) {
  const auto* p = static_cast<const uint8_t*>(zArray2_Data(a));
  return std::vector<int>(p, p + zArray2_Rows(a) * zArray2_Cols(a));
}

// Wraps the returned array in a Tl::Object so it is released after the bytes are read, and checks
// that it has the target's shape before returning its values.
std::vector<int> Generate(const Tl::Object& target, zPoint3d64f targetOffset, zPoint3d64f targetScale,
                          const Tl::Object& source, zPoint3d64f sourceOffset, zPoint3d64f sourceScale) {
  Tl::Object result(GenerateIntensityFromHeightmap(target.Get(), targetOffset, targetScale, source.Get(), sourceOffset,
                                                   sourceScale, nullptr));
  EXPECT_EQ(zArray2_Rows(result.Get()), zArray2_Rows(target.Get()));
  EXPECT_EQ(zArray2_Cols(result.Get()), zArray2_Cols(target.Get()));
  return Values(result.Get());
}

// One hand-worked case: a 2 x 3 target resampled from a 3 x 3 source, with the bytes expected in
// row order.
struct GridCase {
  const char* name;
  zPoint3d64f targetOffset, targetScale, sourceOffset, sourceScale;
  std::vector<int16_t> target; // 2 x 3
  std::vector<int16_t> source; // 3 x 3
  std::vector<int> expected;   // 2 x 3
};

// Source 3 x 3:   0  10  20 /  30  40  50 /  60  70  80
const std::vector<int16_t> kSource{0, 10, 20, 30, 40, 50, 60, 70, 80};
// Every target point is 1 and none is null, so only the source and the placement decide which
// points get a value.
const std::vector<int16_t> kTarget(6, 1);

// Worked "same grid" point (0,1): fx = 1, fy = 0 lands on source 10; the valid values span 0..40,
// so 10/40*255 = 63.75, giving 63. Column 2 has c + 1 = 3, which is not below 3 columns, so it
// gets 0. In "nulls", the null centre is a neighbour of every cell that has four neighbours, so
// nothing survives.
const GridCase kGrids[] = {
    // Same grid: R = 0 10 - / 30 40 -  (last column leaves the source) -> (R-0)/40*255.
    {"same grid", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 63, 0, 191, 255, 0}},
    // Half the source's pitch in x: R = 0 5 10 / 30 35 40 -> (R-0)/40*255, truncated.
    {"half pitch", {0, 0, 0}, {0.5, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 31, 63, 191, 223, 255}},
    // Target shifted by half a source cell in y: R = 15 25 - / 45 55 - -> (R-15)/40*255.
    {"shifted", {0, 0.5, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 63, 0, 191, 255, 0}},
    // A null target point gets 0; a null source neighbour removes the points that use it.
    {"nulls", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {N, 1, 1, 1, 1, 1}, {0, 10, 20, 30, N, 50, 60, 70, 80},
     {0, 0, 0, 0, 0, 0}},
    // Every valid resampled value equal: 0 everywhere, not NaN.
    {"flat", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, std::vector<int16_t>(9, 7), {0, 0, 0, 0, 0, 0}},
    // Positions far outside the integer range are no value, not undefined behaviour.
    {"far away", {1e300, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 0, 0, 0, 0, 0}},
    {"far before", {-1e300, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 0, 0, 0, 0, 0}},
};

// SCOPED_TRACE puts the case's name on any failure inside the loop.
TEST(SurfaceConverter_Intensity, GridsWorkedOutByHand) {
  for (const GridCase& c : kGrids) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Generate(Heights(2, 3, c.target), c.targetOffset, c.targetScale, Heights(3, 3, c.source), c.sourceOffset,
                       c.sourceScale),
              c.expected);
  }
}

// The resampling and stretch done the plain way: the whole resampled grid kept, every point tested.
std::vector<int> Plain(const std::vector<int16_t>& T, size_t L, size_t W, zPoint3d64f to, zPoint3d64f ts,
                       const std::vector<int16_t>& S, size_t Ls, size_t Ws, zPoint3d64f so, zPoint3d64f ss) {
  // The target point (i, j) lies at source cell position ((to - so)/ss) + index*(ts/ss) on each
  // axis. A negative source scale makes that position run backwards, and a target scale of 0 keeps
  // it fixed along that axis.
  const double stepX = ts.x / ss.x, stepY = ts.y / ss.y;
  // -DBL_MAX marks "no resampled value". It stays on points outside the source and on points with
  // a null neighbour.
  std::vector<double> R(L * W, -DBL_MAX);
  double fy = (to.y - so.y) / ss.y;
  for (size_t i = 0; i < L; ++i, fy += stepY) {
    double fx = (to.x - so.x) / ss.x;
    for (size_t j = 0; j < W; ++j, fx += stepX) {
      const double r = std::floor(fy), c = std::floor(fx);
      // The negated form also rejects NaN positions, and a position that overflows to infinity
      // fails the bound test, so such points keep no value.
      if (!(r >= 0 && r + 1 < double(Ls) && c >= 0 && c + 1 < double(Ws))) continue;
      const size_t k = size_t(r) * Ws + size_t(c);
      const int16_t a = S[k], b = S[k + 1], d = S[k + Ws], e = S[k + Ws + 1];
      if (a == N || b == N || d == N || e == N) continue;
      const double dx = fx - c, dy = fy - r;
      // Bilinear blend of the four neighbours. For dx = 0.5, dy = 0 between 0 and 10 it gives 5.
      R[i * W + j] = (a * (1 - dx) + b * dx) * (1 - dy) + (d * (1 - dx) + e * dx) * dy;
    }
  }
  // The stretch uses the least and greatest resampled value at any valid point, including points
  // whose target height is null.
  double low = DBL_MAX, high = -DBL_MAX;
  for (double v : R)
    if (v != -DBL_MAX) low = std::min(low, v), high = std::max(high, v);
  std::vector<int> out(L * W, 0);
  // A point stays 0 when its target is null, when it has no value, or when every valid value is
  // equal (high == low). Otherwise int() truncates: 0.9375*255 = 239.06 becomes 239.
  for (size_t n = 0; n < L * W; ++n)
    if (T[n] != N && R[n] != -DBL_MAX && high > low)
      out[n] = int(std::clamp((R[n] - low) / (high - low) * 255.0, 0.0, 255.0));
  return out;
}

// Heights over the whole 16-bit range with about one point in eight null, the same for every run.
std::vector<int16_t> Scattered(size_t count, uint32_t seed) {
  std::vector<int16_t> v(count);
  for (int16_t& h : v) {
    seed = seed * 1664525u + 1013904223u;
    // The top three bits are zero for one value in eight, which gives the nulls. The upper 16
    // bits, shifted down by 32767, spread the other points over the whole 16-bit range.
    h = (seed >> 29) == 0 ? N : static_cast<int16_t>(int32_t(seed >> 16) - 32767);
  }
  return v;
}

struct PlacementCase {
  const char* name;
  zPoint3d64f targetOffset, targetScale, sourceOffset, sourceScale;
};

// Each placement runs on every grid size below. "one source column pair" has a target x scale of
// 0, so every column of a row reads the same source x.
const PlacementCase kPlacements[] = {
    {"same grid", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}},
    {"finer target", {0, 0, 0}, {0.25, 0.5, 1}, {0, 0, 0}, {1, 1, 1}},
    {"coarser target", {0, 0, 0}, {1.7, 1.3, 1}, {0, 0, 0}, {1, 1, 1}},
    {"uneven pitch and shift", {0.06, -1.15, 0}, {0.013, 0.021, 1}, {0.05, -1.2, 0}, {0.017, 0.019, 1}},
    {"target reaching past the source", {-2.5, 3.25, 0}, {0.9, 0.7, 1}, {0, 0, 0}, {1, 1, 1}},
    {"mirrored target", {14, 9, 0}, {-0.6, -0.45, 1}, {0, 0, 0}, {1, 1, 1}},
    {"mirrored source", {0, 0, 0}, {0.5, 0.5, 1}, {12, 10, 0}, {-1, -1, 1}},
    {"one source column pair", {0.2, 0.2, 0}, {0, 0.3, 1}, {0, 0, 0}, {1, 1, 1}},
};

// Two of the sizes give the source only 2 columns or 2 rows, so there is a single cell pair along
// that axis.
TEST(SurfaceConverter_Intensity, MatchesPlainResamplingWithNulls) {
  for (const auto& [rows, cols, sourceRows, sourceCols] :
       {std::array<size_t, 4>{9, 13, 11, 15}, {17, 5, 6, 21}, {1, 40, 3, 2}, {33, 3, 2, 30}}) {
    for (const PlacementCase& c : kPlacements) {
      SCOPED_TRACE(testing::Message() << c.name << " " << rows << "x" << cols << " from " << sourceRows << "x"
                                      << sourceCols);
      // Fixed seeds, different for target and source, keep the inputs identical on every run.
      const std::vector<int16_t> target = Scattered(rows * cols, 7), source = Scattered(sourceRows * sourceCols, 11);
      const std::vector<int> expected = Plain(target, rows, cols, c.targetOffset, c.targetScale, source, sourceRows,
                                              sourceCols, c.sourceOffset, c.sourceScale);
      EXPECT_EQ(Generate(Heights(rows, cols, target), c.targetOffset, c.targetScale,
                         Heights(sourceRows, sourceCols, source), c.sourceOffset, c.sourceScale),
                expected);
      // The grids are meant to stretch something: not every point may come out 0.
      if (sourceRows > 2 && sourceCols > 2) {
        // Asserted only when the source exceeds 2 in both directions.
        EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int v) { return v > 0; }), 0);
      }
    }
  }
}

// A 1-row or 1-column source has no cell with four neighbours, and a 0 x 0 source has no points.
// Each must give an all-zero result, not an error.
TEST(SurfaceConverter_Intensity, SourceTooSmallToResampleGivesZero) {
  const Tl::Object target = Heights(2, 3, kTarget);
  const zPoint3d64f zero{0, 0, 0}, one{1, 1, 1};
  for (const auto& [rows, cols] : {std::pair<size_t, size_t>{1, 5}, {5, 1}, {0, 0}}) {
    SCOPED_TRACE(testing::Message() << rows << "x" << cols);
    EXPECT_EQ(Generate(target, zero, one, Heights(rows, cols, std::vector<int16_t>(rows * cols, 5)), zero, one),
              std::vector<int>(6, 0));
  }
}

TEST(SurfaceConverter_Intensity, RefusesUnusableScalesAndArrays) {
  const Tl::Object target = Heights(2, 3, kTarget), source = Heights(3, 3, kSource);
  const zPoint3d64f zero{0, 0, 0}, one{1, 1, 1};
  // Source scales of 0 in x, 0 in y, NaN and infinity are each refused with zERROR_UNSUPPORTED.
  for (const zPoint3d64f& bad : {zPoint3d64f{0, 1, 1}, zPoint3d64f{1, 0, 1}, zPoint3d64f{NAN, 1, 1},
                                 zPoint3d64f{1, INFINITY, 1}}) {
    EXPECT_TL_THROW(Tl::Object(GenerateIntensityFromHeightmap(target.Get(), zero, one, source.Get(), zero, bad, nullptr)),
                    zERROR_UNSUPPORTED, "");
  }
  Tl::Object bytes;
  // An 8-bit source is refused, and the message must mention 16-bit.
  ASSERT_EQ(zArray2_Construct(bytes.Out(), z8u_Type(), 3, 3, nullptr), zOK);
  EXPECT_TL_THROW(Tl::Object(GenerateIntensityFromHeightmap(target.Get(), zero, one, bytes.Get(), zero, one, nullptr)),
                  zERROR_UNSUPPORTED, "16-bit");
}

} // namespace
