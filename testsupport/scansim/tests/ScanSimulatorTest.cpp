/*
 * Exercises the scan simulator with GoogleTest. Most tests build a shorter scan with Short,
 * possibly with WithArtefacts, and walk every point through ForEachPoint. They compare each point
 * with Truth, checking its kind and height. Other tests check frame-level behaviour: seeded
 * repeatability, occlusion gaps, lost triggers in the encoder, pauses in the time, gate bits in
 * the stamp status, truth resampling, profile messages, and rejection of configurations that
 * cannot be scanned.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>
#include <gtest/gtest.h>
#include <scansim/ScanSimulator.h>

namespace ScanSim {
namespace {

constexpr int16_t kNull = -32768;

// A shorter scan than the default, for the tests that walk every point.
ScanConfig Short() {
  // With leadRows 6, partRows 60 and gapRows 14, parts start every 74 rows from row 6. The pad
  // covers part rows 10 to 29.
  ScanConfig c;
  c.leadRows = 6;
  c.partRows = 60;
  c.gapRows = 14;
  c.padFirstRow = 10;
  c.padRows = 20;
  return c;
}

// The stamp is compared byte for byte. Points are compared by their x and y counts, so
// intensities, kinds and points must all match exactly.
bool SameFrame(const SimFrame& a, const SimFrame& b) {
  if (a.row != b.row || a.index != b.index || a.time != b.time || a.encoder != b.encoder ||
      std::memcmp(&a.stamp, &b.stamp, sizeof(TvStamp)) != 0 || a.profiles.size() != b.profiles.size())
    return false;
  for (size_t e = 0; e < a.profiles.size(); ++e) {
    const SimProfile &p = a.profiles[e], &q = b.profiles[e];
    if (p.intensities != q.intensities || p.kinds != q.kinds || p.points.size() != q.points.size()) return false;
    for (size_t i = 0; i < p.points.size(); ++i)
      if (p.points[i].x != q.points[i].x || p.points[i].y != q.points[i].y) return false;
  }
  return true;
}

// Calls `visit(frame, exposure, point index, bin)` for every point of the scan.
template <class F> void ForEachPoint(const ScanSimulator& sim, F&& visit) {
  // One frame is reused across all calls, which also exercises MakeFrame's storage reuse.
  SimFrame frame;
  for (size_t f = 0; f < sim.FrameCount(); ++f) {
    sim.MakeFrame(f, frame);
    for (size_t e = 0; e < frame.profiles.size(); ++e)
      for (size_t i = 0; i < frame.profiles[e].points.size(); ++i)
        visit(frame, static_cast<int32_t>(e), i, sim.PointBins()[i]);
  }
}

// 1100 points over 438 bins average about 2.5 per bin, so every bin must get two or three points.
// X counts must strictly increase, and with no drops there is one frame per row.
TEST(ScanSim_Simulator, DefaultsScanTheAgreedSensor) {
  const ScanSimulator sim{ScanConfig{}};
  EXPECT_EQ(sim.Config().bins, 438);
  ASSERT_EQ(sim.PointX().size(), 1100u);
  std::map<int32_t, int> perBin;
  for (size_t i = 0; i < sim.PointBins().size(); ++i) {
    ASSERT_GE(sim.PointBins()[i], 0);
    ++perBin[sim.PointBins()[i]];
    if (i > 0) {
      EXPECT_GT(sim.PointX()[i], sim.PointX()[i - 1]);
    }
  }
  EXPECT_EQ(perBin.size(), 438u);
  for (const auto& [bin, count] : perBin) {
    EXPECT_GE(count, 2) << bin;
    EXPECT_LE(count, 3) << bin;
  }
  SimFrame frame;
  sim.MakeFrame(0, frame);
  ASSERT_EQ(frame.profiles.size(), 2u);
  EXPECT_EQ(frame.profiles[1].points.size(), 1100u);
  EXPECT_EQ(frame.profiles[1].intensities.size(), 1100u);
  EXPECT_EQ(sim.FrameCount(), static_cast<size_t>(sim.Rows()));
}

TEST(ScanSim_Simulator, SameSeedSameScanOtherSeedOtherNoise) {
  ScanConfig c = WithArtefacts(Short());
  c.seed = 5;
  // Two simulators built from the same configuration must agree frame for frame. A different seed
  // must change more than half the frames.
  const std::vector<SimFrame> a = ScanSimulator(c).Frames(), b = ScanSimulator(c).Frames();
  c.seed = 6;
  const std::vector<SimFrame> other = ScanSimulator(c).Frames();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), other.size());
  size_t differing = 0;
  for (size_t f = 0; f < a.size(); ++f) {
    EXPECT_TRUE(SameFrame(a[f], b[f])) << f;
    differing += !SameFrame(a[f], other[f]);
  }
  EXPECT_GT(differing, a.size() / 2);
  // A frame made on its own equals the same frame of the whole scan.
  SimFrame alone;
  // This passes only because noise is seeded per row, not by the order frames are made in.
  ScanSimulator(c).MakeFrame(37, alone);
  EXPECT_TRUE(SameFrame(alone, other[37]));
}

TEST(ScanSim_Simulator, NoiseFreeFramesMatchTheTruth) {
  const ScanSimulator sim{Short()};
  const TruthGrid truth = sim.Truth();
  ASSERT_EQ(truth.grid.rows, sim.Rows());
  std::map<std::pair<int32_t, int32_t>, std::set<int32_t>> seenBy; // (row, bin) -> exposures
  ForEachPoint(sim, [&](const SimFrame& frame, int32_t e, size_t i, int32_t bin) {
    const zPoint16s p = frame.profiles[static_cast<size_t>(e)].points[i];
    const PointKind kind = frame.profiles[static_cast<size_t>(e)].kinds[i];
    ASSERT_NE(kind, PointKind::Outlier);
    ASSERT_NE(kind, PointKind::Ghost);
    // Missing and a null point must go together in both directions.
    ASSERT_EQ(kind == PointKind::Missing, p.x == kNull && p.y == kNull);
    if (kind == PointKind::Missing) return;
    // With noise off, every measured point equals its cell's truth exactly.
    ASSERT_EQ(p.y, truth.At(frame.row, bin)) << frame.row << "," << bin;
    seenBy[{frame.row, bin}].insert(e);
  });
  // Every cell of a part is measured by some exposure; the pad only by the low one (the high one
  // saturates), the dark band only by the high one (too weak for the low one).
  const ScanConfig& c = sim.Config();
  int pad = 0, dark = 0;
  for (int32_t r = 0; r < sim.Rows(); ++r) {
    for (int32_t b = 0; b < c.bins; ++b) {
      const auto it = seenBy.find({r, b});
      // A cell is measured by some exposure exactly when the truth has a part there.
      ASSERT_EQ(it != seenBy.end(), truth.At(r, b) != kNull) << r << "," << b;
      if (it == seenBy.end()) continue;
      const double x = c.xStart + b * c.xInterval;
      // This is reached only for measured cells, so PartOf(r) is a real part here.
      const int32_t v = r - c.PartStart(sim.PartOf(r));
      if (x >= c.padXStart && x < c.padXEnd && v >= c.padFirstRow && v < c.padFirstRow + c.padRows) {
        EXPECT_EQ(it->second, std::set<int32_t>{0}) << r << "," << b;
        ++pad;
      } else if (x >= c.darkXStart && x < c.darkXEnd) {
        EXPECT_EQ(it->second, std::set<int32_t>{1}) << r << "," << b;
        ++dark;
      } else {
        EXPECT_EQ(it->second, (std::set<int32_t>{0, 1})) << r << "," << b;
      }
    }
  }
  EXPECT_GT(pad, 0);
  EXPECT_GT(dark, 0);
}

TEST(ScanSim_Simulator, TheObjectHasPartsPadAndEdges) {
  const ScanSimulator sim{Short()};
  const ScanConfig& c = sim.Config();
  // X 7.7 lies on the pad and X 6.0 on the flat side, away from the pad.
  const int32_t centre = static_cast<int32_t>(std::lround((7.7 - c.xStart) / c.xInterval)); // on the pad
  const int32_t side = static_cast<int32_t>(std::lround((6.0 - c.xStart) / c.xInterval));
  const int32_t p1 = c.PartStart(1);
  EXPECT_EQ(sim.Height(c.leadRows - 1, centre), kNull);
  EXPECT_EQ(sim.Height(p1 - 1, centre), kNull); // the gap before part 1
  EXPECT_EQ(sim.Height(p1 + 30, 5), kNull);     // beside the part
  const int16_t flat = sim.Height(p1 + 30, side);
  // Stepping across the pad's first row raises the height by 500 counts.
  EXPECT_EQ(sim.Height(p1 + c.padFirstRow + 1, centre) - sim.Height(p1 + c.padFirstRow - 1, centre), 500);
  EXPECT_LT(sim.Height(p1, side), flat - 1000);          // front edge 1.5 mm down
  EXPECT_LT(sim.Height(p1 + c.partRows - 1, side), flat - 1000); // back edge
  EXPECT_LT(flat, 4000); // the crown lowers the sides
}

// The test expects a noise of 0.004 mm to give jitter of ±4 counts, with all 9 values present and
// a mean near zero.
TEST(ScanSim_Simulator, NoiseStaysWithinItsAmplitude) {
  ScanConfig c = Short();
  c.noise = 0.004;
  const ScanSimulator sim{c};
  const TruthGrid truth = sim.Truth();
  std::map<int64_t, int64_t> histogram;
  ForEachPoint(sim, [&](const SimFrame& frame, int32_t e, size_t i, int32_t bin) {
    const SimProfile& p = frame.profiles[static_cast<size_t>(e)];
    if (p.kinds[i] == PointKind::Missing) return;
    ++histogram[int64_t{p.points[i].y} - truth.At(frame.row, bin)];
  });
  EXPECT_EQ(histogram.begin()->first, -4);
  EXPECT_EQ(histogram.rbegin()->first, 4);
  EXPECT_EQ(histogram.size(), 9u);
  int64_t total = 0, sum = 0;
  for (const auto& [d, n] : histogram) {
    total += n;
    sum += d * n;
  }
  EXPECT_NEAR(static_cast<double>(sum) / static_cast<double>(total), 0.0, 0.05);
}

TEST(ScanSim_Simulator, OutliersAreRareAndFarFromTheSurface) {
  ScanConfig c = Short();
  // About 1 in 100 measured points should become outliers, half above the surface and half below.
  c.outlierRate = 0.01;
  const ScanSimulator sim{c};
  const TruthGrid truth = sim.Truth();
  int64_t points = 0, outliers = 0, up = 0;
  ForEachPoint(sim, [&](const SimFrame& frame, int32_t e, size_t i, int32_t bin) {
    const SimProfile& p = frame.profiles[static_cast<size_t>(e)];
    if (p.kinds[i] == PointKind::Missing) return;
    ++points;
    const int32_t away = p.points[i].y - truth.At(frame.row, bin);
    if (p.kinds[i] != PointKind::Outlier) {
      // With noise off, every point that is not an outlier equals the truth.
      ASSERT_EQ(away, 0);
      return;
    }
    ++outliers;
    up += away > 0;
    ASSERT_GE(std::abs(away), 1000);
    ASSERT_LE(std::abs(away), 3000);
  });
  EXPECT_NEAR(static_cast<double>(outliers) / static_cast<double>(points), 0.01, 0.002);
  EXPECT_NEAR(static_cast<double>(up) / static_cast<double>(outliers), 0.5, 0.1);
}

TEST(ScanSim_Simulator, GhostsAppearOnlyWhereConfigured) {
  ScanConfig c = WithArtefacts(Short());
  c.noise = 0;
  c.outlierRate = 0;
  // Bit 1 of the mask enables ghosts for exposure 1 only.
  c.multipathExposures = 2; // the high exposure only
  const ScanSimulator sim{c};
  const TruthGrid truth = sim.Truth();
  const Region patch = c.multipathPatches.at(0);
  int64_t atStarts = 0, inPatch = 0;
  ForEachPoint(sim, [&](const SimFrame& frame, int32_t e, size_t i, int32_t bin) {
    const SimProfile& p = frame.profiles[static_cast<size_t>(e)];
    if (p.kinds[i] == PointKind::Missing) return;
    const int32_t row = frame.row;
    const bool startRow = sim.PartOf(row) >= 0 && row - c.PartStart(sim.PartOf(row)) < c.multipathStartRows;
    const bool expected = e == 1 && (startRow || patch.Contains(row, bin));
    ASSERT_EQ(p.kinds[i] == PointKind::Ghost, expected) << row << "," << bin << " exposure " << e;
    // Ghost points sit 600 counts above the truth. All other points match it exactly because noise
    // and outliers are off.
    ASSERT_EQ(p.points[i].y - truth.At(row, bin), expected ? 600 : 0);
    if (expected) (startRow ? atStarts : inPatch) += 1;
  });
  EXPECT_GT(atStarts, 0);
  EXPECT_GT(inPatch, 0);
}

// Runs of bins inside part `part`'s X range that no exposure measured in `frame`.
std::vector<int32_t> UnmeasuredRuns(const ScanSimulator& sim, const SimFrame& frame) {
  // Bins with null truth are skipped. A run counts only once a measured bin both precedes and
  // follows it, so unmeasured bins before the first or after the last measured bin are ignored.
  std::vector<bool> measured(static_cast<size_t>(sim.Config().bins), false);
  for (const SimProfile& p : frame.profiles)
    for (size_t i = 0; i < p.points.size(); ++i)
      if (p.kinds[i] != PointKind::Missing) measured[static_cast<size_t>(sim.PointBins()[i])] = true;
  std::vector<int32_t> runs;
  int32_t run = 0;
  bool inside = false;
  for (int32_t b = 0; b < sim.Config().bins; ++b) {
    if (sim.Height(frame.row, b) == kNull) continue;
    if (measured[static_cast<size_t>(b)]) {
      if (inside && run > 0) runs.push_back(run);
      inside = true;
      run = 0;
    } else if (inside) {
      ++run;
    }
  }
  return runs;
}

TEST(ScanSim_Simulator, OcclusionGapsHaveTheirWidths) {
  const ScanSimulator sim{WithArtefacts(Short())};
  const Region first = sim.Config().occlusions.at(0);
  SimFrame frame;
  int occludedFrames = 0;
  for (size_t f = 0; f < sim.FrameCount(); ++f) {
    sim.MakeFrame(f, frame);
    if (sim.PartOf(frame.row) < 0) continue;
    const bool occluded = frame.row >= first.firstRow && frame.row < first.firstRow + first.rows;
    occludedFrames += occluded;
    // Rows inside the first occlusion must show gaps of 1, 3, 20 and 70 bins in that order. All
    // other part rows show none.
    EXPECT_EQ(UnmeasuredRuns(sim, frame), occluded ? (std::vector<int32_t>{1, 3, 20, 70}) : std::vector<int32_t>{})
        << "row " << frame.row;
  }
  EXPECT_GT(occludedFrames, 0);
}

TEST(ScanSim_Simulator, LostTriggersSkipRowsAndStepTheEncoder) {
  const ScanSimulator sim{WithArtefacts(Short())};
  const ScanConfig& c = sim.Config();
  ASSERT_EQ(c.drops.size(), 2u);
  const std::vector<SimFrame> frames = sim.Frames();
  // The two drops remove 3 rows in all.
  EXPECT_EQ(frames.size(), static_cast<size_t>(sim.Rows() - 3));
  std::map<int32_t, int64_t> jumps; // row after a jump -> encoder step
  for (size_t f = 1; f < frames.size(); ++f) {
    EXPECT_EQ(frames[f].index, f);
    EXPECT_EQ(frames[f].stamp.frameIndex, f);
    EXPECT_EQ(frames[f].stamp.encoder, frames[f].encoder);
    const int64_t step = frames[f].encoder - frames[f - 1].encoder;
    // Only steps after a lost trigger differ from one encoderStep. The first drop loses 1 row,
    // giving 2 steps; the second loses 2 rows, giving 3 steps.
    if (step != c.encoderStep) jumps[frames[f].row] = step;
  }
  EXPECT_EQ(jumps, (std::map<int32_t, int64_t>{{c.drops[0].row + 1, 2 * c.encoderStep},
                                               {c.drops[1].row + 2, 3 * c.encoderStep}}));
}

TEST(ScanSim_Simulator, PausesDelayTheFramesAfterThem) {
  const ScanSimulator sim{WithArtefacts(Short())};
  const ScanConfig& c = sim.Config();
  const std::vector<SimFrame> frames = sim.Frames();
  std::map<int32_t, uint64_t> late;
  for (size_t f = 1; f < frames.size(); ++f) {
    // The expected step is the row difference times rowPeriod, so dropped rows alone do not count
    // as late.
    const uint64_t expected = static_cast<uint64_t>(frames[f].row - frames[f - 1].row) * c.rowPeriod;
    const uint64_t step = frames[f].time - frames[f - 1].time;
    EXPECT_EQ(frames[f].stamp.time, frames[f].time);
    if (step != expected) late[frames[f].row] = step - expected;
  }
  // The only extra delay is the pause of 300 ms, which is 300 × 1024 time units, at its row in the
  // gap after part 0.
  EXPECT_EQ(late, (std::map<int32_t, uint64_t>{{c.pauses.at(0).row, 300u * 1024u}}));
  EXPECT_GT(c.pauses.at(0).row, c.PartStart(0) + c.partRows); // in the gap after part 0
  EXPECT_LT(c.pauses.at(0).row, c.PartStart(1));
}

TEST(ScanSim_Simulator, GateBitsMarkThePartsWithTheirMargins) {
  ScanConfig c = WithArtefacts(Short());
  for (const uint16_t bits : {uint16_t{0x8000}, uint16_t{0x0001}, uint16_t{0x0010}, uint16_t{0}}) {
    c.gateBits = bits;
    const ScanSimulator sim{c};
    for (const SimFrame& frame : sim.Frames()) {
      bool open = false;
      for (int32_t p = 0; p < c.parts; ++p)
        open = open || (frame.row >= c.PartStart(p) - 5 && frame.row < c.PartStart(p) + c.partRows + 5);
      // With bits set to 0, the status must be 0 on every frame, inside parts or not.
      ASSERT_EQ(frame.stamp.status, bits != 0 && open ? bits : 0) << frame.row;
    }
  }
}

TEST(ScanSim_Simulator, TruthOnAnotherGridSamplesTheNativeCells) {
  const ScanSimulator sim{Short()};
  // Doubling both steps gives ceil(Rows / 2) rows, and coarse cell (r, b) samples native cell (2r,
  // 2b).
  const TruthGrid coarse = sim.Truth(GridSpec{5.0, 0.032, 219, 0.06, 0});
  EXPECT_EQ(coarse.grid.rows, (sim.Rows() + 1) / 2);
  // A start one interval later shifts each sample to the next native bin.
  const TruthGrid shifted = sim.Truth(GridSpec{5.016, 0.016, 437, 0.03, sim.Rows()});
  for (int32_t r = 0; r < coarse.grid.rows; ++r)
    for (int32_t b = 0; b < 219; ++b) ASSERT_EQ(coarse.At(r, b), sim.Height(2 * r, 2 * b)) << r << "," << b;
  for (int32_t r = 0; r < sim.Rows(); ++r)
    for (int32_t b = 0; b < 437; ++b) ASSERT_EQ(shifted.At(r, b), sim.Height(r, b + 1)) << r << "," << b;
}

TEST(ScanSim_Simulator, MessagesCarryTheFrame) {
  ScanConfig c = WithArtefacts(Short());
  const ScanSimulator sim{c};
  SimFrame frame;
  sim.MakeFrame(12, frame);
  const std::vector<Tl::Object> messages = sim.Messages(frame);
  // One message per exposure, each carrying the same points, intensities, scale, offset, time,
  // encoder and stamp as the frame.
  ASSERT_EQ(messages.size(), 2u);
  for (size_t e = 0; e < 2; ++e) {
    const zObject m = messages[e].Get();
    ASSERT_TRUE(TvProfileMsg_Is(m));
    const SimProfile& p = frame.profiles[e];
    ASSERT_EQ(TvProfileMsg_PointCount(m), p.points.size());
    const zPoint16s* points = TvProfileMsg_Points(m);
    for (size_t i = 0; i < p.points.size(); ++i) {
      ASSERT_EQ(points[i].x, p.points[i].x);
      ASSERT_EQ(points[i].y, p.points[i].y);
    }
    ASSERT_TRUE(TvProfileMsg_HasIntensity(m));
    EXPECT_TRUE(std::equal(p.intensities.begin(), p.intensities.end(), TvProfileMsg_Intensity(m)));
    EXPECT_EQ(TvProfileMsg_Scale(m).x, c.scale.x);
    EXPECT_EQ(TvProfileMsg_Scale(m).z, c.scale.z);
    EXPECT_EQ(TvProfileMsg_Offset(m).z, c.offset.z);
    EXPECT_EQ(TvDataMsg_Time(m), frame.time);
    EXPECT_EQ(TvDataMsg_Encoder(m), frame.encoder);
    ASSERT_NE(TvDataMsg_Stamp(m), nullptr);
    EXPECT_EQ(TvDataMsg_Stamp(m)->status, frame.stamp.status);
    EXPECT_EQ(TvDataMsg_Stamp(m)->frameIndex, 12u);
  }

  // A single exposure without intensities gives one message, with no intensity block but still
  // 1100 points.
  c.exposures = 1;
  c.intensities = false;
  const ScanSimulator single{c};
  single.MakeFrame(12, frame);
  const std::vector<Tl::Object> one = single.Messages(frame);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FALSE(TvProfileMsg_HasIntensity(one[0].Get()));
  EXPECT_EQ(TvProfileMsg_PointCount(one[0].Get()), 1100u);
}

TEST(ScanSim_Simulator, RefusesConfigurationsItCannotScan) {
  // Each breaker changes one setting of a default configuration. For example, a part height of 40
  // fails only the 16-bit Z check, and a NaN yStep fails the positive-interval check.
  const std::vector<void (*)(ScanConfig&)> breakers = {
      [](ScanConfig& c) { c.exposures = 3; },
      [](ScanConfig& c) { c.exposures = 0; },
      [](ScanConfig& c) { c.xInterval = 0; },
      [](ScanConfig& c) { c.scale.z = -0.001; },
      [](ScanConfig& c) { c.bins = 0; },
      [](ScanConfig& c) { c.partRows = 0; },
      [](ScanConfig& c) { c.scale.x = 0.0001; }, // 12 mm is 120000 counts
      [](ScanConfig& c) { c.partHeight = 40.0; },
      [](ScanConfig& c) { c.yStep = std::nan(""); },
  };
  for (size_t i = 0; i < breakers.size(); ++i) {
    // A fresh default configuration for each breaker ensures that only the one changed setting
    // makes the constructor throw.
    ScanConfig c;
    breakers[i](c);
    EXPECT_THROW(ScanSimulator{c}, std::invalid_argument) << i;
  }
}

} // namespace
} // namespace ScanSim
