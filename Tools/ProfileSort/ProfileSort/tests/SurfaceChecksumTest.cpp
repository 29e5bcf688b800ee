// Pinned checksums of the surfaces the algorithm builds from simulated scans with every artefact on, one
// per setting that takes its own code path. A changed checksum means changed output: the speed work on
// the row pipeline and the filters must leave every surface byte for byte as it was.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <scansim/ScanSimulator.h>

#include "AlgoFixtures.h"

namespace {

using Nd::Tools::ProfileSortAlgo;
using namespace ProfileSortTesting;

// FNV-1a over bytes, 64 bits.
class Checksum {
public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ ^= bytes[i];
      hash_ *= 1099511628211ull;
    }
  }
  template <class T> void AddValue(T value) { Add(&value, sizeof value); }
  template <class T> void AddAll(const std::vector<T>& values) { Add(values.data(), values.size() * sizeof(T)); }
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

private:
  uint64_t hash_ = 1469598103934665603ull;
};

// The whole output of a run: every completed surface (shape, completing frame, heights, intensities)
// and the answer of every Append.
std::string ChecksumOf(const ScanRun& run) {
  Checksum sum;
  sum.AddValue(static_cast<uint64_t>(run.surfaces.size()));
  for (const CompletedSurface& s : run.surfaces) {
    sum.AddValue(s.rows);
    sum.AddValue(s.bins);
    sum.AddValue(static_cast<uint64_t>(s.frame));
    sum.AddAll(s.heights);
    sum.AddAll(s.intensities);
  }
  sum.AddAll(run.answers);
  return sum.Hex();
}

struct Case {
  const char* name;
  std::function<void(ScanSim::ScanConfig&)> scan;  // changes to the artefact scan
  std::function<void(ProfileSortAlgo&)> settings;  // changes to the algorithm's defaults
  int32_t rowsAtSetUp;                             // 0: one surface of all the scan's frames
  const char* expected;
};

void Nothing(ScanSim::ScanConfig&) {}
void Defaults(ProfileSortAlgo&) {}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"defaults", Nothing, Defaults, 0, "c8fe48d396383325"},
      {"one thread", Nothing, [](ProfileSortAlgo& a) { a.useMultiThread = 0; }, 0, "c8fe48d396383325"},
      {"no exposure preference", Nothing, [](ProfileSortAlgo& a) { a.preferExposureMode = 0; }, 0,
       "3db2f8684415394f"},
      {"high exposure preferred", Nothing, [](ProfileSortAlgo& a) { a.preferExposureMode = 2; }, 0,
       "d17171a0f8b6febf"},
      // A reference tolerance below the noise leaves many bins to the multi-entry step.
      {"multi-entry, line estimate", Nothing, [](ProfileSortAlgo& a) { a.referenceZTol = 0.003; }, 0,
       "415ce1c597449cbf"},
      // Tolerance 0: only bins the mask leaves with one point are settled before the multi-entry step.
      {"reference tolerance 0", Nothing, [](ProfileSortAlgo& a) { a.referenceZTol = 0.0; }, 0, "388c9dd4c0739389"},
      {"multi-entry, no exposure preference", Nothing,
       [](ProfileSortAlgo& a) {
         a.referenceZTol = 0.003;
         a.preferExposureMode = 0;
       },
       0, "022c4bba3993eac7"},
      {"multi-entry, high exposure preferred", Nothing,
       [](ProfileSortAlgo& a) {
         a.referenceZTol = 0.003;
         a.preferExposureMode = 2;
       },
       0, "63d92641d0ffd6e4"},
      {"multi-entry, average estimate", Nothing,
       [](ProfileSortAlgo& a) {
         a.referenceZTol = 0.003;
         a.sortMethod = 1;
       },
       0, "d7a0e27488731bd3"},
      {"multi-entry, polynomial estimate", Nothing,
       [](ProfileSortAlgo& a) {
         a.referenceZTol = 0.003;
         a.sortMethod = 2;
       },
       0, "1c949f89f2ce6ba6"},
      {"multi-entry, right to left", Nothing,
       [](ProfileSortAlgo& a) {
         a.referenceZTol = 0.003;
         a.sortDirection = 1;
         a.lostBinXSizeMax = 0; // the small-gap fill then has gaps to fill, from the right
       },
       0, "dc5865c6e64ae06a"},
      {"jittered large gaps",
       Nothing,
       [](ProfileSortAlgo& a) {
         a.maxNoiseAmplitude = 0.01;
         a.lostBinXSizeMax = 80;
       },
       0, "41d52db1eeb5ca04"},
      {"wide filters",
       Nothing,
       [](ProfileSortAlgo& a) {
         a.gapFillBinXSize = 9;
         a.gapFillBinYSize = 8;
         a.averageBinXSize = 6;
         a.averageBinYSize = 9;
       },
       0, "2ee8bcd40d75dbf5"},
      {"filters off", Nothing, [](ProfileSortAlgo& a) { FiltersOff(a); }, 0, "1def4978b7365f71"},
      {"diagnostics", Nothing, [](ProfileSortAlgo& a) { a.diagnostics = 1; }, 0, "c8fe48d396383325"},
      {"single exposure", [](ScanSim::ScanConfig& c) { c.exposures = 1; }, Defaults, 0, "82e8285b611173a3"},
      {"no intensities", [](ScanSim::ScanConfig& c) { c.intensities = false; }, Defaults, 0, "5a3a8a1aa9922957"},
      {"parts by empty profiles", Nothing,
       [](ProfileSortAlgo& a) {
         a.surfaceGenerationType = 1;
         a.emptyProfileCount = 20;
       },
       100, "326fae956f5b9d17"},
      {"gate", Nothing, [](ProfileSortAlgo& a) { a.surfaceGenerationType = 2; }, 100, "d2f0610d92b5ae3b"},
      {"dropped triggers", Nothing,
       [](ProfileSortAlgo& a) {
         a.dropHandler.SetEnabled(1);
         a.dropHandler.SetNominalInterval(30);
         a.dropHandler.SetIntervalTolerance(5);
       },
       0, "382e0a9ada817eed"},
      {"wide sensor",
       [](ScanSim::ScanConfig& c) {
         c = ScanSim::ScanConfig{};
         c.bins = 2000;
         c.pointsPerExposure = 4000;
         c.offset.x = c.xStart;
         c.partRows = 50;
         c.gapRows = 30;
         c.padFirstRow = 15;
         c.padRows = 20;
         c.partXStart = c.xStart + 1.0;
         c.partXEnd = c.xStart + 2000 * c.xInterval - 1.0;
         c.padXStart = c.xStart + 10.0;
         c.padXEnd = c.xStart + 14.0;
         c.darkXStart = c.partXEnd - 4.0;
         c.darkXEnd = c.partXEnd - 3.0;
         c = ScanSim::WithArtefacts(c);
       },
       Defaults, 0, "eb5fff2a13db05d2"},
  };
  return cases;
}

// Two parts of 100 rows: every artefact, a third of the default scan's frames.
ScanSim::ScanConfig ShortScan() {
  ScanSim::ScanConfig c;
  c.partRows = 100;
  c.gapRows = 40;
  c.padFirstRow = 30;
  c.padRows = 50;
  return ScanSim::WithArtefacts(c);
}

// What every checksum run shares (the scan's grid, no time limit, a fixed jitter seed), then `settings`.
void SetUpAlgo(ProfileSortAlgo& algo, const ScanSim::ScanConfig& config,
               const std::function<void(ProfileSortAlgo&)>& settings, bool reuseRows) {
  ScanGrid(algo, config);
  algo.surfaceGenerationType = 0;
  algo.maxTimeIntervalEnabled = 0;
  algo.jitter.Seed(1);
  settings(algo);
  algo.reuseRows = reuseRows;
}

// `reusedRows`, when given, gets the rows re-runs took as they stood.
ScanRun RunCase(const Case& c, bool reuseRows = true, int64_t* reusedRows = nullptr) {
  ScanSim::ScanConfig config = ShortScan();
  c.scan(config);
  const ScanSim::ScanSimulator sim(config);
  ProfileSortAlgo algo;
  SetUpAlgo(algo, config, c.settings, reuseRows);
  ScanRun run = RunScan(algo, sim, c.rowsAtSetUp > 0 ? c.rowsAtSetUp : static_cast<int32_t>(sim.FrameCount()));
  if (reusedRows) *reusedRows = algo.reusedRows;
  return run;
}

TEST(ProfileSort_SurfaceChecksum, SurfacesKeepTheirPinnedBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const ScanRun run = RunCase(c);
    EXPECT_FALSE(run.surfaces.empty());
    EXPECT_EQ(ChecksumOf(run), c.expected);
  }
}

// Re-runs take rows as they stand only where sorting them again gives the same bytes. Six parts of
// 150 rows on surfaces of 420 rows: the first surface learns the object length, which sets the end
// corner of the parts after it, whose ends are then sorted again forward. With and without taking
// rows as they stand every surface and answer is the same, and rows were taken (where the start of a
// part settles late, its end corner lies past the part and nothing is sorted again).
TEST(ProfileSort_SurfaceChecksum, RowsTakenAsTheyStandChangeNoByte) {
  struct Setting {
    const char* name;
    std::function<void(ProfileSortAlgo&)> settings;
  };
  const Setting settings[] = {
      {"defaults", Defaults},
      {"jittered large gaps",
       [](ProfileSortAlgo& a) {
         a.maxNoiseAmplitude = 0.01;
         a.lostBinXSizeMax = 80;
       }},
      {"high exposure preferred, multi-entry",
       [](ProfileSortAlgo& a) {
         a.preferExposureMode = 2;
         a.referenceZTol = 0.003;
       }},
      {"no intensities", [](ProfileSortAlgo& a) { a.hasIntensity = 0; }},
  };
  ScanSim::ScanConfig config;
  config.seed = 7;
  config.noise = 0.004;
  config.outlierRate = 1.0 / 2000;
  config.leadRows = 20;
  config.parts = 6;
  config.partRows = 150;
  config.gapRows = 50;
  const ScanSim::ScanSimulator sim(config);
  int64_t reusedInAll = 0;
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    std::string checksums[2];
    int64_t reused[2] = {-1, -1};
    for (int reuse = 0; reuse < 2; ++reuse) {
      ProfileSortAlgo algo;
      SetUpAlgo(algo, config, setting.settings, reuse != 0);
      const ScanRun run = RunScan(algo, sim, 420);
      EXPECT_GE(run.surfaces.size(), 2u);
      checksums[reuse] = ChecksumOf(run);
      reused[reuse] = algo.reusedRows;
    }
    EXPECT_EQ(checksums[0], checksums[1]);
    EXPECT_EQ(reused[0], 0);
    reusedInAll += reused[1];
  }
  EXPECT_GT(reusedInAll, 0);
}

} // namespace
