#include <NdVision/HeightImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

using Nd::Vision::HeightGreyMap;
using Nd::Vision::HeightsToGrey;
using Nd::Vision::kNullHeight16;

struct Heights {
  int rows = 0, cols = 0;
  std::vector<z16s> h;
  z16s& At(int r, int c) { return h[static_cast<size_t>(r) * cols + c]; }
};

Heights MakeHeights(int rows, int cols, std::vector<z16s> h) {
  Heights out;
  out.rows = rows;
  out.cols = cols;
  out.h = std::move(h);
  return out;
}

struct Grey {
  std::vector<z8u> grey, mask;
  HeightGreyMap map;
  z8u At(int r, int c, int cols) const { return grey[static_cast<size_t>(r) * cols + c]; }
};

Grey Convert(const Heights& in) {
  Grey out;
  out.grey.assign(in.h.size(), 77);
  out.mask.assign(in.h.size(), 77);
  out.map = HeightsToGrey(in.h.data(), in.cols, in.rows, in.cols, out.grey.data(), out.mask.data(), in.cols);
  return out;
}

// Engraved blocks of 8 x 8 pixels in a checker over a third of the image, 400 raw units deep, on a
// plate at 1000 raw units tilted by `slopeX` and `slopeY` raw units per pixel, with seeded noise.
Heights Plate(int rows, int cols, double slopeX, double slopeY, double noise = 0, uint32_t seed = 5) {
  Heights p = MakeHeights(rows, cols, std::vector<z16s>(static_cast<size_t>(rows) * cols));
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const bool mark = c < cols / 3 * 2 && c >= cols / 3 && ((r / 8 + c / 8) % 2 == 0);
      const double z = 1000 + slopeX * c + slopeY * r - (mark ? 400 : 0) + (noise > 0 ? gauss(rng) : 0);
      p.At(r, c) = static_cast<z16s>(std::lround(z));
    }
  return p;
}

// Share of pixels whose grey differs by more than `tolerance`.
double Differing(const Grey& a, const Grey& b, int tolerance) {
  size_t n = 0;
  for (size_t i = 0; i < a.grey.size(); ++i) n += std::abs(a.grey[i] - b.grey[i]) > tolerance ? 1 : 0;
  return static_cast<double>(n) / static_cast<double>(a.grey.size());
}

TEST(NdVision_HeightImage, TiltedPlatesGiveTheImageOfTheFlatOne) {
  const Grey flat = Convert(Plate(120, 150, 0, 0));
  // Marks white on black: the plate light, the engraving dark.
  EXPECT_EQ(flat.At(0, 0, 150), 255);
  EXPECT_EQ(flat.At(0, 50, 150), 0);
  struct Case {
    const char* name;
    double slopeX, slopeY;
  };
  // A tilt of 0.5 degree over 0.05 mm pixels is 0.44 um per pixel: 0.4 to 40 raw units for z scales
  // of 1 um to 0.01 um. The steepest rises more than the marks are deep across the image.
  const Case cases[] = {{"along x", 3, 0}, {"along y", 0, -3}, {"both, steep", 40, 25}, {"slight", 0.4, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Grey tilted = Convert(Plate(120, 150, c.slopeX, c.slopeY));
    EXPECT_LT(Differing(flat, tilted, 2), 0.001);
    EXPECT_NEAR(tilted.map.plane[1], c.slopeX, 0.01);
    EXPECT_NEAR(tilted.map.plane[2], c.slopeY, 0.01);
    EXPECT_FALSE(tilted.map.filtered);
  }
}

TEST(NdVision_HeightImage, SpikesBecomeNullPointsAndChangeNothingElse) {
  Heights plate = Plate(100, 100, 2, -1, 4);
  const Grey clean = Convert(plate);
  plate.At(10, 10) = 32000;
  plate.At(70, 40) = -30000;
  plate.At(71, 40) = -30000; // two side by side are still a spike
  const Grey spiked = Convert(plate);
  EXPECT_EQ(spiked.map.spikes, 3);
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) {
      const size_t i = static_cast<size_t>(r) * 100 + c;
      const bool spike = (r == 10 && c == 10) || (c == 40 && (r == 70 || r == 71));
      EXPECT_EQ(spiked.mask[i], spike ? 1 : 0) << r << ", " << c;
      if (!spike) {
        EXPECT_NEAR(spiked.grey[i], clean.grey[i], 1) << r << ", " << c;
      }
    }
  // A deep mark of a few points among marks of the usual depth is no spike: its neighbours share it.
  Heights marked = Plate(100, 100, 0, 0, 4);
  for (int r = 30; r < 34; ++r)
    for (int c = 8; c < 12; ++c) marked.At(r, c) = -20000;
  const Grey deep = Convert(marked);
  EXPECT_EQ(deep.map.spikes, 0);
  EXPECT_EQ(deep.At(31, 9, 100), 0);
}

TEST(NdVision_HeightImage, NullHeightsStayNullAndTakeNoPart) {
  Heights plate = Plate(60, 90, 5, 0);
  const Grey whole = Convert(plate);
  for (int r = 0; r < 60; r += 3)
    for (int c = r % 7; c < 90; c += 11) plate.At(r, c) = kNullHeight16;
  const Grey holed = Convert(plate);
  size_t nulls = 0;
  for (size_t i = 0; i < plate.h.size(); ++i) {
    const bool isNull = plate.h[i] == kNullHeight16;
    nulls += isNull;
    EXPECT_EQ(holed.mask[i], isNull ? 1 : 0);
    if (isNull) EXPECT_EQ(holed.grey[i], 0);
    else EXPECT_NEAR(holed.grey[i], whole.grey[i], 2);
  }
  EXPECT_GT(nulls, 100u);

  const Heights none = MakeHeights(3, 4, std::vector<z16s>(12, kNullHeight16));
  const Grey empty = Convert(none);
  EXPECT_TRUE(empty.map.empty);
  EXPECT_EQ(empty.grey, std::vector<z8u>(12, 0));
  EXPECT_EQ(empty.mask, std::vector<z8u>(12, 1));
}

TEST(NdVision_HeightImage, SmallAndDegenerateShapes) {
  struct Case {
    std::string name;
    Heights in;
    std::vector<z8u> grey;
  };
  // Twenty points rising 10 raw units a step, three of them raised 300 above the rise.
  std::vector<z16s> ramp;
  std::vector<z8u> marks;
  for (int i = 0; i < 20; ++i) {
    const bool raised = i == 3 || i == 10 || i == 16;
    ramp.push_back(static_cast<z16s>(10 * i + (raised ? 300 : 0)));
    marks.push_back(raised ? 255 : 0);
  }
  // No slope across a single row or column to fit: the rise is the plane, the marks what is left.
  const Case cases[] = {
      {"one row", MakeHeights(1, 20, ramp), marks},
      {"one column", MakeHeights(20, 1, ramp), marks},
      {"one point", MakeHeights(1, 1, {123}), {0}},
      {"flat", MakeHeights(2, 2, {9, 9, 9, 9}), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Grey g = Convert(c.in);
    EXPECT_EQ(g.grey, c.grey);
  }
  z8u pixel = 7, mask = 7;
  const z16s h = 5;
  HeightsToGrey(&h, 1, 0, 1, &pixel, &mask, 1);
  EXPECT_EQ(pixel, 7) << "no rows: nothing written";
}

TEST(NdVision_HeightImage, NoiseAgainstTheMarksIsSmoothed) {
  // Noise of a tenth of the marks' depth is filtered; a clean plate keeps its edges exactly.
  const Grey noisy = Convert(Plate(96, 96, 1, 1, 60));
  EXPECT_TRUE(noisy.map.filtered);
  const Grey clean = Convert(Plate(96, 96, 1, 1, 0));
  EXPECT_FALSE(clean.map.filtered);
  // After the median, the inside of a mark and of the plate are no longer speckled: split halfway
  // between the levels that the noisy image gives them (the plate's noise takes its bound, the marks'
  // lies within the range), each keeps its side.
  const auto inside = [](int r, int c) { return !(r % 8 < 2 || r % 8 > 5 || c % 8 < 2 || c % 8 > 5); };
  double markSum = 0, plateSum = 0, markN = 0, plateN = 0;
  for (int r = 2; r < 94; ++r)
    for (int c = 34; c < 62; ++c) {
      if (!inside(r, c)) continue; // away from block edges
      (clean.At(r, c, 96) > 127 ? plateSum : markSum) += noisy.At(r, c, 96);
      (clean.At(r, c, 96) > 127 ? plateN : markN) += 1;
    }
  const double split = (markSum / markN + plateSum / plateN) / 2;
  size_t wrong = 0;
  for (int r = 2; r < 94; ++r)
    for (int c = 34; c < 62; ++c)
      if (inside(r, c)) wrong += (noisy.At(r, c, 96) > split) != (clean.At(r, c, 96) > 127);
  EXPECT_EQ(wrong, 0u);
}

} // namespace

// A noisy plate (2 raw units) with an engraved square mark 300 deep, the plate tilted by `slopeX` raw
// units per pixel; the mark of side `mark` lies in the middle.
Heights MarkedPlate(int side, int mark, double slopeX, uint32_t seed = 9) {
  Heights p = MakeHeights(side, side, std::vector<z16s>(static_cast<size_t>(side) * side));
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0, 2);
  const int first = (side - mark) / 2;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const bool in = r >= first && r < first + mark && c >= first && c < first + mark;
      p.At(r, c) = static_cast<z16s>(std::lround(1000 + slopeX * c - (in ? 300 : 0) + gauss(rng)));
    }
  return p;
}

// Shares of the mark's and the plate's pixels (away from the mark's edge) that come out dark and light.
struct Contrast {
  double darkMark = 0, lightPlate = 0;
};

Contrast Measure(const Grey& g, int side, int mark) {
  const int first = (side - mark) / 2;
  size_t markN = 0, markDark = 0, plateN = 0, plateLight = 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const bool inner = r > first && r < first + mark - 1 && c > first && c < first + mark - 1;
      const bool outer = r < first - 1 || r > first + mark || c < first - 1 || c > first + mark;
      if (inner) {
        ++markN;
        markDark += g.At(r, c, side) < 64;
      } else if (outer) {
        ++plateN;
        plateLight += g.At(r, c, side) > 191;
      }
    }
  return {static_cast<double>(markDark) / static_cast<double>(markN),
          static_cast<double>(plateLight) / static_cast<double>(plateN)};
}

TEST(NdVision_HeightImage, MarksOfAnyShareKeepTheirContrast) {
  struct Case {
    const char* name;
    int side, mark;
    double slopeX;
  };
  // From a few points of a large plate to half of it, level and tilted; a grey range from percentiles
  // takes the plate's noise for the marks below half a percent of the points.
  const Case cases[] = {
      {"0.01 %", 600, 6, 0},       {"0.04 %", 500, 10, 0},     {"0.1 %", 400, 13, 0},
      {"0.1 %, tilted", 400, 13, 1.5}, {"1 %", 300, 30, 0},     {"10 %", 200, 63, 0.7},
      {"50 %", 200, 141, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Grey g = Convert(MarkedPlate(c.side, c.mark, c.slopeX));
    const Contrast k = Measure(g, c.side, c.mark);
    EXPECT_EQ(k.darkMark, 1.0);
    EXPECT_GT(k.lightPlate, 0.99);
    EXPECT_EQ(g.map.spikes, 0);
  }
}

TEST(NdVision_HeightImage, SpikesAtAnyShareAreFoundByTheirNeighbours) {
  // +32000 and -30000 in turn at isolated points (no two touching), up to 2 % of the points: more
  // than the share a grey range from percentiles leaves out.
  for (const double share : {0.0005, 0.005, 0.02}) {
    SCOPED_TRACE(share);
    const Heights clean = MarkedPlate(200, 60, 0.5);
    Heights spiked = clean;
    std::vector<uint8_t> spike(clean.h.size(), 0);
    std::mt19937 rng(3);
    const auto wanted = static_cast<size_t>(share * static_cast<double>(clean.h.size()));
    size_t placed = 0;
    while (placed < wanted) {
      const int r = static_cast<int>(rng() % 200), c = static_cast<int>(rng() % 200);
      bool free = true;
      for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, 199); ++rr)
        for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, 199); ++cc) free &= !spike[static_cast<size_t>(rr) * 200 + cc];
      if (!free) continue;
      spike[static_cast<size_t>(r) * 200 + c] = 1;
      spiked.At(r, c) = static_cast<z16s>(placed % 2 ? -30000 : 32000);
      ++placed;
    }
    const Grey before = Convert(clean), after = Convert(spiked);
    EXPECT_EQ(after.map.spikes, static_cast<int64_t>(wanted));
    size_t differing = 0;
    for (size_t i = 0; i < spike.size(); ++i) {
      EXPECT_EQ(after.mask[i], spike[i]) << i;
      differing += !spike[i] && std::abs(after.grey[i] - before.grey[i]) > 1;
    }
    EXPECT_EQ(differing, 0u);
    const Contrast k = Measure(after, 200, 60);
    EXPECT_EQ(k.darkMark, 1.0);
    EXPECT_GT(k.lightPlate, 0.99);
  }
}

TEST(NdVision_HeightImage, LevelsShowClustersOfSpikesAsThePlate) {
  // Blocks of 2 x 2 spikes 2000 above or below the plate, as dense spikes of a scan leave them: each
  // point shares its height with three neighbours, so none is isolated, yet they are no marks. On the
  // mark's far side they stretched the grey range over the plate; beyond the mark they printed as
  // specks of mark beside it.
  const struct {
    const char* name;
    bool raised, up;
  } cases[] = {{"engraved mark, spikes", false, true},
               {"raised mark, pits", true, false},
               {"raised mark, spikes", true, true},
               {"engraved mark, pits", false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Heights p = MarkedPlate(200, 60, 0.5);
    if (k.raised)
      for (z16s& h : p.h) h = static_cast<z16s>(2000 - h);
    std::vector<uint8_t> spike(p.h.size(), 0);
    for (int i = 0; i < 12; ++i) {
      const int r = 10 + (i % 4) * 60, c = 8 + (i / 4) * 15; // along the left edge, away from the mark
      for (int dr = 0; dr < 2; ++dr)
        for (int dc = 0; dc < 2; ++dc) {
          p.At(r + dr, c + dc) = static_cast<z16s>(p.At(r + dr, c + dc) + (k.up ? 2000 : -2000));
          spike[static_cast<size_t>(r + dr) * 200 + c + dc] = 1;
        }
    }
    Grey g;
    g.grey.assign(p.h.size(), 77);
    g.mask.assign(p.h.size(), 77);
    g.map = HeightsToGrey(p.h.data(), p.cols, p.rows, p.cols, g.grey.data(), g.mask.data(), p.cols,
                          Nd::Vision::HeightGreyRange::Levels);
    if (k.raised) // the mark dark, as engraved
      for (z8u& v : g.grey) v = static_cast<z8u>(255 - v);
    // The range runs from the mark's level to just short of the plate, on the mark's side alone.
    EXPECT_LT(k.raised ? -g.map.low : g.map.high, 0.0);
    const Contrast c = Measure(g, 200, 60);
    EXPECT_EQ(c.darkMark, 1.0);
    EXPECT_GT(c.lightPlate, 0.99);
    size_t light = 0;
    for (size_t i = 0; i < spike.size(); ++i) light += spike[i] && g.grey[i] > 191;
    EXPECT_EQ(light, 48u);
  }
}

namespace {

// The caller's check is asked before every band of rows of each pass, changes nothing, and stops the
// conversion where it throws: a deadline reaches into the longest part of a large image's preparation.
// Percentiles: a slot deeper than the marks beside them, a long tail of the heights that its own
// neighbours share (no spike), takes the extremes' range, so the marks fill a few grey levels there;
// the percentiles leave it out while it stays under half a percent of the points, and the marks'
// share is what both tell.
TEST(NdVision_HeightImage, PercentilesLeaveALongTailOutOfTheRange) {
  constexpr int kSide = 240;
  Heights p = Plate(kSide, kSide, 0.3, -0.2, 4.0);
  for (int r = 10; r < 10 + 80; ++r) // 2 x 80 points: 0.28 % of them, 20 times the marks' depth
    for (int c = 5; c < 7; ++c) p.At(r, c) = static_cast<z16s>(p.At(r, c) - 8000);
  const auto convert = [&](Nd::Vision::HeightGreyRange range) {
    Grey g;
    g.grey.assign(p.h.size(), 77);
    g.mask.assign(p.h.size(), 77);
    g.map = HeightsToGrey(p.h.data(), kSide, kSide, kSide, g.grey.data(), g.mask.data(), kSide, range);
    return g;
  };
  // The marks' grey step: a mark's middle against the plate beside it.
  const auto step = [&](const Grey& g) { return g.At(4, kSide / 3 + 4, kSide) - g.At(4, kSide / 3 + 12, kSide); };
  const Grey extremes = convert(Nd::Vision::HeightGreyRange::Extremes);
  const Grey percentiles = convert(Nd::Vision::HeightGreyRange::Percentiles);
  EXPECT_GT(std::abs(step(extremes)), 0);
  EXPECT_LT(std::abs(step(extremes)), 25);
  EXPECT_GT(std::abs(step(percentiles)), 200);
  EXPECT_LT(percentiles.map.low, -300);
  EXPECT_GT(percentiles.map.low, -500);
  EXPECT_EQ(percentiles.map.spikes, 0); // the slot is no spike: its points show as black
  EXPECT_EQ(percentiles.At(50, 5, kSide), 0);
  // A sixth of the points are marks (a checker over a third of the plate), by either count.
  EXPECT_NEAR(extremes.map.beyondShare, 1.0 / 6, 0.02);
  EXPECT_NEAR(percentiles.map.beyondShare, 1.0 / 6, 0.02);
}

// The side the marks stand on, about the plate's most crowded level: a code of more points than the
// plate whose heights spread over several levels (a print made into heights) moves the points' middle
// onto its own levels, so that counted about the middle the plate too would stand beyond the noise.
TEST(NdVision_HeightImage, MarksStandOnTheirSideOfThePlateWhateverTheirShare) {
  struct Case {
    const char* name;
    int plateShare;      // percent of the 8 x 8 blocks that are plate; the rest spread over four levels
    double sign;         // +1 raised, -1 engraved
    double above, below; // the shares expected
  };
  const Case cases[] = {
      {"raised, 60 % over four levels", 40, +1, 0.6, 0},
      {"engraved, 60 % over four levels", 40, -1, 0, 0.6},
      {"raised, 4 %", 96, +1, 0.04, 0},
      {"engraved, 4 %", 96, -1, 0, 0.04},
      {"no marks", 100, +1, 0, 0},
  };
  constexpr int kSide = 200, kBlock = 8, kBlocks = kSide / kBlock;
  for (const Case& c : cases) {
    // Blocks in a shuffled order: the first share of them plate, the others a level each in turn.
    std::vector<int> order(kBlocks * kBlocks);
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::mt19937 rng(17);
    std::shuffle(order.begin(), order.end(), rng);
    const int plateBlocks = static_cast<int>(order.size()) * c.plateShare / 100;
    std::vector<int> level(order.size(), 0);
    for (size_t i = static_cast<size_t>(plateBlocks); i < order.size(); ++i)
      level[static_cast<size_t>(order[i])] = 1 + static_cast<int>(i % 4);
    Heights p = MakeHeights(kSide, kSide, std::vector<z16s>(static_cast<size_t>(kSide) * kSide));
    std::normal_distribution<double> gauss(0, 3.0);
    for (int r = 0; r < kSide; ++r)
      for (int col = 0; col < kSide; ++col) {
        const int l = level[static_cast<size_t>((r / kBlock) * kBlocks + col / kBlock)];
        const double z = 1000 + 0.4 * col - 0.3 * r + c.sign * (l == 0 ? 0 : 150 + 60 * l) + gauss(rng);
        p.At(r, col) = static_cast<z16s>(std::lround(z));
      }
    for (const auto range : {Nd::Vision::HeightGreyRange::Extremes, Nd::Vision::HeightGreyRange::Percentiles}) {
      SCOPED_TRACE(std::string(c.name) + (range == Nd::Vision::HeightGreyRange::Extremes ? ", Extremes" : ", Percentiles"));
      std::vector<z8u> grey(p.h.size()), mask(p.h.size());
      const HeightGreyMap map =
          HeightsToGrey(p.h.data(), kSide, kSide, kSide, grey.data(), mask.data(), kSide, range);
      EXPECT_NEAR(map.aboveShare, c.above, 0.01);
      EXPECT_NEAR(map.belowShare, c.below, 0.01);
    }
  }
}

TEST(NdVision_HeightImage, TheCheckIsAskedEveryBandOfRowsAndStopsTheConversion) {
  constexpr int rows = 200, cols = 40;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 3.0);
  Heights in = MakeHeights(rows, cols, std::vector<z16s>(static_cast<size_t>(rows) * cols));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) in.At(r, c) = static_cast<z16s>(std::lround(noise(random)) + (c > 20 ? 60 : 0));
  const Grey plain = Convert(in);

  int calls = 0;
  std::vector<z8u> grey(in.h.size()), mask(in.h.size());
  HeightsToGrey(in.h.data(), cols, rows, cols, grey.data(), mask.data(), cols, Nd::Vision::HeightGreyRange::Extremes,
                [&] { ++calls; });
  EXPECT_EQ(grey, plain.grey);
  EXPECT_EQ(mask, plain.mask);
  // Four passes over every row at least, each asking once per band of 32 rows.
  EXPECT_GE(calls, 4 * ((rows + 31) / 32));

  struct Stop {};
  int asked = 0;
  EXPECT_THROW(HeightsToGrey(in.h.data(), cols, rows, cols, grey.data(), mask.data(), cols,
                             Nd::Vision::HeightGreyRange::Levels,
                             [&] {
                               if (++asked == 10) throw Stop{};
                             }),
               Stop);
  EXPECT_EQ(asked, 10);
}

} // namespace
