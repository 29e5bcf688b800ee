// The large-gap fill against a plain fit at every bin: the fill follows its window with running sums and
// must give the very heights and intensities that fitting each bin anew gives, jitter included; only a
// window of one intensity gives that intensity exactly, where the plain fit can truncate to one less.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <NdVision/Polynomial.h>

#include "AlgoFixtures.h"

namespace {

using Nd::Tools::JitterGenerator;
using Nd::Tools::ProfileSortAlgo;
using namespace ProfileSortTesting;

constexpr int16_t N = kNullZ;

struct Settings {
  int32_t fit;
  int32_t lostMin;
  int32_t lostMax;
  double noise; // jitter amplitude in heights
};

bool FitAt0(const std::vector<zPoint2d64f>& points, double& value) {
  double c[4] = {};
  if (Nd::Vision::FitPolynomial(points.data(), points.size(), 3, c) != 0) return false;
  value = Nd::Vision::CalculatePolynomialValue(c, 3, 0.0);
  return true;
}

// The fill as a fit through both windows at every null bin of a gap, in bin order.
void ReferenceFill(std::vector<int16_t>& h, std::vector<uint8_t>& in, const Settings& s, JitterGenerator& jitter) {
  const size_t bins = h.size();
  const bool withIntensity = !in.empty();
  for (size_t b = 1; b + 1 < bins; ++b) {
    if (h[b] != N || h[b - 1] == N || h[b + 1] == N) continue;
    const double mean = (static_cast<double>(h[b - 1]) + h[b + 1]) / 2.0;
    h[b] = static_cast<int16_t>(mean > 0 ? mean + 0.5 : mean - 0.5);
    if (withIntensity) in[b] = static_cast<uint8_t>((in[b - 1] + in[b + 1]) / 2.0 + 0.5);
  }
  if (s.lostMin >= s.lostMax) return;
  size_t b = 0;
  while (b < bins && h[b] == N) ++b;
  while (b < bins && h[b] != N) ++b;
  while (b < bins) {
    const size_t start = b;
    while (b < bins && h[b] == N) ++b;
    if (b >= bins) break;
    const size_t end = b;
    while (b < bins && h[b] != N) ++b;
    const auto length = static_cast<int32_t>(end - start);
    if (length <= s.lostMin || length >= s.lostMax) continue;
    for (size_t g = start; g < end; ++g) {
      std::vector<zPoint2d64f> zs, is;
      bool oneIntensity = true;
      int32_t left = 0, right = 0;
      const auto collect = [&](size_t k) {
        const double x = static_cast<double>(k) - static_cast<double>(g);
        zs.push_back({x, static_cast<double>(h[k])});
        if (withIntensity) {
          is.push_back({x, static_cast<double>(in[k])});
          oneIntensity = oneIntensity && in[k] == is.front().y;
        }
      };
      for (size_t k = g; k-- > 0 && left < s.fit;)
        if (h[k] != N) collect(k), ++left;
      for (size_t k = g + 1; k < bins && right < s.fit; ++k)
        if (h[k] != N) collect(k), ++right;
      if (left <= s.fit / 2 || right <= s.fit / 2) continue;
      double value = 0.0;
      if (FitAt0(zs, value)) {
        if (s.noise != 0.0) value += Nd::Tools::RandomJitter(jitter, s.noise);
        const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
        h[g] = static_cast<int16_t>(std::clamp(rounded, -32767.0, 32767.0));
      }
      if (withIntensity && FitAt0(is, value))
        in[g] = static_cast<uint8_t>(oneIntensity ? is.front().y : std::clamp(value, 0.0, 255.0));
    }
  }
}

// A row of `bins` heights along a random cubic with noise, holes of random lengths cut into it between
// solid runs of random lengths; `offset` and `swing` move and stretch the cubic (kept in the height range).
// `flatIntensity`: intensities in flat stretches of random levels and lengths up to that many bins.
struct Row {
  std::vector<int16_t> heights;
  std::vector<uint8_t> intensities;
};

Row RandomRow(std::mt19937& random, size_t bins, int32_t longestHole, bool withIntensity, int32_t longestSolid = 25,
              double offset = 0.0, double swing = 1.0, int32_t flatIntensity = 0) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double a = 2000 * unit(random), b = 3000 * unit(random), c = 1500 * unit(random), d = 800 * unit(random);
  Row row;
  for (size_t k = 0; k < bins; ++k) {
    const double t = 2.0 * static_cast<double>(k) / static_cast<double>(bins) - 1.0;
    const double z = offset + swing * (a + t * (b + t * (c + t * d))) + 20 * unit(random);
    row.heights.push_back(static_cast<int16_t>(std::clamp(z, -32767.0, 32767.0)));
    if (withIntensity) row.intensities.push_back(static_cast<uint8_t>(128 + 100 * t * t * unit(random)));
  }
  if (withIntensity && flatIntensity > 0) {
    std::uniform_int_distribution<int32_t> run(1, flatIntensity), level(0, 255);
    for (size_t k = 0; k < bins;) {
      const auto end = std::min(bins, k + static_cast<size_t>(run(random)));
      std::fill(row.intensities.begin() + static_cast<ptrdiff_t>(k), row.intensities.begin() + static_cast<ptrdiff_t>(end),
                static_cast<uint8_t>(level(random)));
      k = end;
    }
  }
  std::uniform_int_distribution<int32_t> hole(1, longestHole), solid(1, longestSolid);
  for (size_t k = static_cast<size_t>(solid(random)); k < bins;) {
    const auto length = static_cast<size_t>(hole(random));
    std::fill(row.heights.begin() + static_cast<ptrdiff_t>(k),
              row.heights.begin() + static_cast<ptrdiff_t>(std::min(bins, k + length)), N);
    k += length + static_cast<size_t>(solid(random));
  }
  return row;
}

class ProfileSort_LargeGapFill : public ::testing::Test {
protected:
  // One row of `bins` bins on the small grid; `withIntensity` gives it intensities.
  void Prepare(int32_t bins, bool withIntensity) {
    SmallGrid(algo, bins, 1);
    algo.SetUpRun();
    SmallProfile p;
    p.points = Flat(0, 0, 1);
    if (withIntensity) p.intensities = {1};
    algo.CalculateParamsOnce(Single(p).View());
    algo.gapFillBinXSize = 0; // the small-gap fill is not under test
  }
  // The row filled by the algorithm and by the reference, from the same jitter seed.
  void ExpectSameAsReference(const Row& row, const Settings& s, uint32_t seed) {
    algo.fitBinXSize = s.fit;
    algo.lostBinXSizeMin = s.lostMin;
    algo.lostBinXSizeMax = s.lostMax;
    algo.noiseAmplitudeCounts = s.noise;
    std::copy(row.heights.begin(), row.heights.end(), algo.heights.Row(0).begin());
    if (!row.intensities.empty()) std::copy(row.intensities.begin(), row.intensities.end(), algo.intensities.Row(0).begin());
    algo.jitter.Seed(seed);
    algo.FillLostAreas(0);

    Row want = row;
    JitterGenerator jitter;
    jitter.Seed(seed);
    ReferenceFill(want.heights, want.intensities, s, jitter);
    const auto h = algo.heights.Row(0);
    ASSERT_EQ(std::vector<int16_t>(h.begin(), h.end()), want.heights);
    if (!row.intensities.empty()) {
      const auto in = algo.intensities.Row(0);
      ASSERT_EQ(std::vector<uint8_t>(in.begin(), in.end()), want.intensities);
    }
  }
  ProfileSortAlgo algo;
};

// Random rows under settings that take every way through the fill: windows small and large (beyond the
// running sums' reach too), gaps up to and beyond their reach, with and without jitter and intensities.
TEST_F(ProfileSort_LargeGapFill, GivesTheHeightsOfAFitAtEveryBin) {
  const Settings settings[] = {
      {15, 0, 50, 0.0},  {15, 0, 50, 3.0},   {6, 2, 10, 0.0},   {3, 0, 30, 0.0},  {2, 0, 30, 1.0},
      {1, 0, 30, 0.0},   {40, 0, 60, 0.0},   {64, 0, 100, 2.0}, {70, 0, 100, 0.0}, {15, 0, 200, 0.0},
      {25, 4, 140, 5.0},
  };
  std::mt19937 random(1234);
  for (const Settings& s : settings) {
    for (bool withIntensity : {false, true}) {
      SCOPED_TRACE("fit " + std::to_string(s.fit) + ", sizes " + std::to_string(s.lostMin) + ".." +
                   std::to_string(s.lostMax) + ", jitter " + std::to_string(s.noise) +
                   (withIntensity ? ", intensities" : ""));
      Prepare(700, withIntensity);
      for (uint32_t n = 0; n < 12; ++n) {
        const Row row = RandomRow(random, 700, std::min(s.lostMax + 10, 160), withIntensity);
        ExpectSameAsReference(row, s, n);
      }
    }
  }
}

// Rows as a sparse scan leaves them (short solid runs between short holes, so that each gap's right
// window passes on to the next gap, and windows reach past where the running sums are exact; a row holds
// many batches of planned gaps, and holes too long to fill leave few heights for the next window), and rows
// at the ends of the height range, where the windows' sums are largest and change sign, also when the
// widest window's sums are carried far from one gap to the next; intensities flat over stretches short
// and long against the window, so that windows at one level and windows across a step follow each other.
TEST_F(ProfileSort_LargeGapFill, GivesTheHeightsOfAFitOnSparseAndExtremeRows) {
  struct Case {
    const char* name;
    Settings settings;
    size_t bins;
    int32_t longestHole;
    int32_t longestSolid;
    double offset;
    double swing;
    int32_t flatIntensity = 0;
  };
  const Case cases[] = {
      {"sparse", {15, 0, 50, 0.0}, 4000, 8, 3, 0.0, 1.0},
      {"sparse, jitter", {15, 0, 50, 2.0}, 2000, 8, 3, 0.0, 1.0},
      {"sparse, widest fast window", {64, 0, 100, 0.0}, 2000, 12, 4, 0.0, 1.0},
      {"sparse, small window", {4, 1, 20, 0.0}, 2000, 6, 2, 0.0, 1.0},
      {"sparse, between holes too long to fill", {15, 0, 20, 0.0}, 3000, 70, 3, 0.0, 1.0},
      {"near the top", {15, 0, 50, 0.0}, 1500, 10, 6, 30000.0, 0.1},
      {"near the bottom", {15, 0, 50, 1.0}, 1500, 10, 6, -30000.0, 0.1},
      {"over the whole range", {25, 0, 60, 0.0}, 1500, 20, 8, 0.0, 10.0},
      {"widest fast window near the top, gaps far apart", {64, 0, 100, 0.0}, 3000, 30, 60, 30000.0, 0.1},
      {"a window wider than the row", {5000, 0, 60, 0.0}, 700, 10, 4, 0.0, 1.0},
      {"sparse, flat intensities", {15, 0, 50, 0.0}, 3000, 8, 3, 0.0, 1.0, 300},
      {"sparse, short flat intensities", {15, 0, 50, 1.0}, 3000, 8, 3, 0.0, 1.0, 20},
      {"sparse, steps of intensity", {6, 1, 30, 0.0}, 2000, 6, 2, 0.0, 1.0, 4},
  };
  std::mt19937 random(77);
  for (const Case& c : cases) {
    for (bool withIntensity : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withIntensity ? ", intensities" : ""));
      Prepare(static_cast<int32_t>(c.bins), withIntensity);
      for (uint32_t n = 0; n < 4; ++n) {
        const Row row =
            RandomRow(random, c.bins, c.longestHole, withIntensity, c.longestSolid, c.offset, c.swing, c.flatIntensity);
        ExpectSameAsReference(row, c.settings, n);
      }
    }
  }
}

// Symmetric windows about a step put many fitted values exactly on a rounding boundary, where only the
// plain fit's own rounding decides.
TEST_F(ProfileSort_LargeGapFill, ValuesOnARoundingBoundaryFollowThePlainFit) {
  Prepare(80, true);
  for (int32_t gap : {2, 3, 5, 8}) {
    SCOPED_TRACE("gap " + std::to_string(gap));
    Row row{std::vector<int16_t>(80, 101), std::vector<uint8_t>(80, 201)};
    std::fill(row.heights.begin(), row.heights.begin() + 40, 100);
    std::fill(row.intensities.begin(), row.intensities.begin() + 40, 200);
    std::fill(row.heights.begin() + 40, row.heights.begin() + 40 + gap, N);
    ExpectSameAsReference(row, {15, 0, 50, 0.0}, 1);
  }
}

// A flat stretch of intensity (saturated at 255, or any level) around a gap fills it with that level.
// The plain fit of 30 equal intensities lands a hair below the level for about one window in four
// (254.99999999999997 for 255 on each side of a gap of 2) and truncation took it one lower.
TEST_F(ProfileSort_LargeGapFill, AWindowOfOneIntensityFillsWithThatIntensity) {
  Prepare(90, true);
  for (const int level : {255, 5, 128, 0}) {
    for (const int32_t gap : {2, 5, 20}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", gap " + std::to_string(gap));
      Row row{std::vector<int16_t>(90), std::vector<uint8_t>(90, static_cast<uint8_t>(level))};
      for (size_t k = 0; k < 90; ++k) row.heights[k] = static_cast<int16_t>(300 + 7 * k - k * k / 9);
      std::fill(row.heights.begin() + 40, row.heights.begin() + 40 + gap, N);
      ExpectSameAsReference(row, {15, 0, 50, 0.0}, 1);
      const auto in = algo.intensities.Row(0);
      EXPECT_TRUE(std::all_of(in.begin(), in.end(), [&](uint8_t i) { return i == level; }));
    }
  }
}

} // namespace
