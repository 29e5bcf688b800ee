// The algorithm on simulated scans, compared with the scan's ground truth.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <scansim/ScanSimulator.h>

#include "AlgoFixtures.h"

namespace {

using Nd::Tools::ProfileSortAlgo;
using namespace ProfileSortTesting;

// A short scan with a pad low enough for the dynamic mask to follow.
ScanSim::ScanConfig Clean() {
  ScanSim::ScanConfig c;
  c.leadRows = 10;
  c.partRows = 120;
  c.gapRows = 30;
  c.parts = 2;
  c.padFirstRow = 40;
  c.padRows = 40;
  c.padHeight = 0.3;
  return c;
}

// Algorithm settings for the scan: one fixed-length surface over all of it.
void ForScan(ProfileSortAlgo& algo, const ScanSim::ScanConfig& config) {
  ScanGrid(algo, config);
  algo.surfaceGenerationType = 0;
  algo.maxTimeIntervalEnabled = 0;
}

struct Comparison {
  int64_t truthCells = 0;  // non-null cells of the truth
  int64_t missing = 0;     // of those, null in the surface
  int64_t extra = 0;       // non-null in the surface where the truth is null
  int32_t worst = 0;       // largest |surface - truth| where both are non-null
};

Comparison Compare(const CompletedSurface& s, const ScanSim::TruthGrid& truth, int32_t firstRow = 0,
                   int32_t endRow = -1) {
  Comparison c;
  if (endRow < 0) endRow = s.rows;
  for (int32_t r = firstRow; r < endRow; ++r) {
    for (int32_t b = 0; b < s.bins; ++b) {
      const int16_t want = truth.At(r, b), got = s.At(r, b);
      if (want == kNullZ) {
        c.extra += got != kNullZ;
        continue;
      }
      ++c.truthCells;
      if (got == kNullZ) ++c.missing;
      else c.worst = std::max(c.worst, std::abs(got - want));
    }
  }
  return c;
}

TEST(ProfileSort_Scan, ExactReconstructionWithFiltersOffAndNoNoise) {
  const ScanSim::ScanSimulator sim(Clean());
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ProfileSortAlgo algo;
    ForScan(algo, sim.Config());
    FiltersOff(algo);
    algo.preferExposureMode = mode;
    const ScanRun run = RunScan(algo, sim, sim.Rows());
    ASSERT_EQ(run.surfaces.size(), 1u);
    const CompletedSurface& s = run.surfaces[0];
    ASSERT_EQ(s.rows, sim.Rows());
    const Comparison c = Compare(s, sim.Truth());
    EXPECT_GT(c.truthCells, 80000);
    EXPECT_EQ(c.missing, 0);
    EXPECT_EQ(c.extra, 0);
    EXPECT_EQ(c.worst, 0);
  }
}

TEST(ProfileSort_Scan, NoiseStaysWithinItsAmplitude) {
  ScanSim::ScanConfig config = Clean();
  config.noise = 0.004; // 4 counts
  const ScanSim::ScanSimulator sim(config);
  ProfileSortAlgo algo;
  ForScan(algo, config);
  FiltersOff(algo);
  const ScanRun run = RunScan(algo, sim, sim.Rows());
  ASSERT_EQ(run.surfaces.size(), 1u);
  const Comparison c = Compare(run.surfaces[0], sim.Truth());
  EXPECT_EQ(c.missing, 0);
  EXPECT_EQ(c.extra, 0);
  EXPECT_LE(c.worst, 4);
  EXPECT_GE(c.worst, 1); // the noise did reach the surface
}

// The high exposure reads 0.05 mm high in a patch: within the reference tolerance, so the bin's points
// agree and the preference alone decides.
TEST(ProfileSort_Scan, ExposurePreferenceDecidesBetweenAgreeingExposures) {
  ScanSim::ScanConfig config = Clean();
  config.multipathExposures = 2;
  config.multipathOffset = 0.05;
  const ScanSim::Region patch{config.leadRows + 10, 20, 60, 40}; // clear of the pad and the dark band
  config.multipathPatches = {patch};
  const ScanSim::ScanSimulator sim(config);
  const ScanSim::TruthGrid truth = sim.Truth();
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ProfileSortAlgo algo;
    ForScan(algo, config);
    FiltersOff(algo);
    algo.preferExposureMode = mode;
    const ScanRun run = RunScan(algo, sim, sim.Rows());
    ASSERT_EQ(run.surfaces.size(), 1u);
    const CompletedSurface& s = run.surfaces[0];
    int64_t cells = 0, low = 0, high = 0, between = 0;
    for (int32_t r = patch.firstRow; r < patch.firstRow + patch.rows; ++r) {
      for (int32_t b = patch.firstBin; b < patch.firstBin + patch.bins; ++b) {
        const int32_t d = s.At(r, b) - truth.At(r, b);
        ++cells;
        low += d == 0;
        high += d == 50;
        between += d > 0 && d < 50;
      }
    }
    EXPECT_EQ(cells, 800);
    EXPECT_EQ(mode == 1 ? low : mode == 2 ? high : between, cells);
    // Outside the patch the exposures agree exactly.
    EXPECT_EQ(Compare(s, truth, patch.firstRow + patch.rows + 1).worst, 0);
  }
}

// Ghosts 1 mm above the surface in the first rows of every part, seen by both exposures.
TEST(ProfileSort_Scan, MultipathAtPartStartsIsRemovedByReprocessing) {
  ScanSim::ScanConfig config = Clean();
  config.multipathStartRows = 12;
  config.multipathOffset = 1.0;
  const ScanSim::ScanSimulator sim(config);
  const ScanSim::TruthGrid truth = sim.Truth();
  for (int32_t reprocessing : {0, 1}) {
    SCOPED_TRACE(reprocessing);
    ProfileSortAlgo algo;
    ForScan(algo, config);
    FiltersOff(algo);
    algo.enableReprocessing = reprocessing;
    algo.emptyProfileCount = 20; // the gap between the parts starts a new part
    const ScanRun run = RunScan(algo, sim, sim.Rows());
    ASSERT_EQ(run.surfaces.size(), 1u);
    const CompletedSurface& s = run.surfaces[0];
    int64_t ghosts = 0, elsewhere = 0;
    for (int32_t r = 0; r < s.rows; ++r) {
      const int32_t part = sim.PartOf(r);
      const bool ghostRow = part >= 0 && r - config.PartStart(part) < config.multipathStartRows;
      for (int32_t b = 0; b < s.bins; ++b) {
        if (s.At(r, b) == kNullZ || truth.At(r, b) == kNullZ) continue;
        const bool off = std::abs(s.At(r, b) - truth.At(r, b)) >= 500;
        (ghostRow ? ghosts : elsewhere) += off;
      }
    }
    EXPECT_EQ(elsewhere, 0);
    if (reprocessing) {
      EXPECT_EQ(ghosts, 0);
    } else {
      EXPECT_GT(ghosts, 2 * 10 * 300); // the fixture does put ghosts into the surface
    }
    // Past the ghost rows the surface is exact again.
    for (int32_t part = 0; part < config.parts; ++part) {
      const Comparison c = Compare(s, truth, config.PartStart(part) + config.multipathStartRows + 2,
                                   config.PartStart(part) + config.partRows);
      EXPECT_EQ(c.missing, 0) << part;
      EXPECT_EQ(c.worst, 0) << part;
    }
  }
}

TEST(ProfileSort_Scan, GapsAreFilledByWidth) {
  ScanSim::ScanConfig config = Clean();
  config.padHeight = 0.0;
  const ScanSim::ScanConfig artefacts = ScanSim::WithArtefacts(config);
  config.occlusions = artefacts.occlusions; // gaps of 1, 3, 20 and 70 bins in part 1
  const ScanSim::ScanSimulator sim(config);
  const ScanSim::TruthGrid truth = sim.Truth();
  ProfileSortAlgo algo;
  ForScan(algo, config); // the filters as they come: gap fills, smoothing, reprocessing
  const ScanRun run = RunScan(algo, sim, sim.Rows());
  ASSERT_EQ(run.surfaces.size(), 1u);
  const CompletedSurface& s = run.surfaces[0];
  ASSERT_EQ(config.occlusions.size(), 4u);
  for (const ScanSim::Region& gap : config.occlusions) {
    SCOPED_TRACE(gap.bins);
    int64_t filled = 0, cells = 0;
    int32_t worst = 0;
    // Rows beyond the reach of the Y filters (gap fill and smoothing, 3 rows each way).
    for (int32_t r = gap.firstRow + 3; r < gap.firstRow + gap.rows - 3; ++r) {
      for (int32_t b = gap.firstBin; b < gap.firstBin + gap.bins; ++b) {
        ++cells;
        if (s.At(r, b) == kNullZ) continue;
        ++filled;
        worst = std::max(worst, std::abs(s.At(r, b) - truth.At(r, b)));
      }
    }
    if (gap.bins <= 20) {
      EXPECT_EQ(filled, cells); // single holes, the line of small gaps, the cubic of large ones
      EXPECT_LE(worst, 3);
    } else {
      // Too wide for any fill: only the X smoothing reaches its 3 bins at each edge.
      EXPECT_EQ(filled, 6 * (gap.rows - 6));
    }
  }
}

TEST(ProfileSort_Scan, PartsDelimitSurfacesInEachGenerationType) {
  const ScanSim::ScanConfig config = [] {
    ScanSim::ScanConfig c = Clean();
    c.gateBits = 0x0010;
    return c;
  }();
  const ScanSim::ScanSimulator sim(config);
  const ScanSim::TruthGrid truth = sim.Truth();
  struct Case {
    const char* name;
    int32_t type;
    int32_t rowsAtSetUp;
    std::vector<int32_t> rows;      // of each surface
    std::vector<int32_t> firstRows; // the scan row of each surface's row 0
  };
  const int32_t lead = config.leadRows, part = config.partRows, gap = config.gapRows;
  const int32_t run = 20 + 1; // more than the empty-profile count
  const std::vector<Case> cases = {
      {"fixed length", 0, 155, {155, 155}, {0, 155}},
      // A part ends at the 21st empty row; the surface then loses that run and the row before it.
      {"valid profiles", 1, 50, {lead + part - 1, gap - run + part - 1}, {0, lead + part + run}},
      {"gate", 2, 50, {part + 10, part + 10}, {lead - 5, lead + part + gap - 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSortAlgo algo;
    ForScan(algo, config);
    FiltersOff(algo);
    algo.surfaceGenerationType = c.type;
    algo.emptyProfileCount = 20;
    algo.maxProfiles = 1000;
    const ScanRun result = RunScan(algo, sim, c.rowsAtSetUp);
    ASSERT_EQ(result.surfaces.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const CompletedSurface& s = result.surfaces[i];
      EXPECT_EQ(s.rows, c.rows[i]) << i;
      for (int32_t r = 0; r < s.rows; ++r)
        for (int32_t b = 0; b < s.bins; b += 7)
          ASSERT_EQ(s.At(r, b), truth.At(c.firstRows[i] + r, b)) << "surface " << i << " row " << r << " bin " << b;
    }
  }
}

TEST(ProfileSort_Scan, DroppedTriggersGiveNullRowsInTheirPlaces) {
  ScanSim::ScanConfig config = Clean();
  config.drops = {{config.leadRows + 30, 1}, {config.PartStart(1) + 50, 2}};
  const ScanSim::ScanSimulator sim(config);
  ASSERT_EQ(sim.FrameCount(), static_cast<size_t>(sim.Rows() - 3));
  const ScanSim::TruthGrid truth = sim.Truth();
  ProfileSortAlgo algo;
  ForScan(algo, config);
  FiltersOff(algo);
  algo.dropHandler.SetEnabled(1);
  algo.dropHandler.SetNominalInterval(config.encoderStep);
  algo.dropHandler.SetIntervalTolerance(5);
  const ScanRun run = RunScan(algo, sim, static_cast<int32_t>(sim.FrameCount()));
  ASSERT_EQ(run.surfaces.size(), 1u);
  const CompletedSurface& s = run.surfaces[0];
  ASSERT_EQ(s.rows, sim.Rows()); // n + D rows, each at its trigger position
  EXPECT_DOUBLE_EQ(s.sizeY, sim.Rows() * config.yStep);
  for (int32_t r = 0; r < s.rows; ++r) {
    const bool dropped = r == config.leadRows + 30 || r == config.PartStart(1) + 50 || r == config.PartStart(1) + 51;
    for (int32_t b = 0; b < s.bins; ++b)
      ASSERT_EQ(s.At(r, b), dropped ? kNullZ : truth.At(r, b)) << "row " << r << " bin " << b;
  }
}

TEST(ProfileSort_Scan, SurfacesAreByteIdenticalWithAndWithoutWorkerThreads) {
  ScanSim::ScanConfig config = ScanSim::WithArtefacts(Clean());
  config.pauses.clear();
  const ScanSim::ScanSimulator sim(config);
  std::vector<ScanRun> runs;
  for (int32_t threads : {0, 1}) {
    ProfileSortAlgo algo;
    ForScan(algo, config);
    algo.useMultiThread = threads;
    algo.gapFillBinYSize = 3;
    algo.averageBinXSize = 3;
    algo.averageBinYSize = 3;
    runs.push_back(RunScan(algo, sim, 100));
  }
  ASSERT_EQ(runs[0].surfaces.size(), 3u);
  ASSERT_EQ(runs[1].surfaces.size(), runs[0].surfaces.size());
  for (size_t i = 0; i < runs[0].surfaces.size(); ++i) {
    EXPECT_EQ(runs[0].surfaces[i].heights, runs[1].surfaces[i].heights) << i;
    EXPECT_EQ(runs[0].surfaces[i].intensities, runs[1].surfaces[i].intensities) << i;
  }
}

} // namespace
