// One pass of the row pipeline alone, on rows shaped like the base profiles of the per-frame workloads,
// where a whole frame's timing would hide a change of a few per cent: the noise-cluster labelling of a
// row ("default": 438 bins, about 6 in 10 holding a height, in a fixed pattern as the sensor's points
// fall; "sparse": 4000 bins, every 4th holding one), with rare outliers that become clusters of their own.
// A program of its own, so that the per-frame program's code is laid out as before.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>

#include "ProfileSortAlgoUtils.h"

namespace ProfileSortRowPassesBench {

std::vector<std::vector<int16_t>> BaseRows(size_t bins, bool sparse) {
  std::mt19937 random(7);
  std::vector<std::vector<int16_t>> rows(64, std::vector<int16_t>(bins));
  for (std::vector<int16_t>& row : rows) {
    for (size_t b = 0; b < bins; ++b) {
      const bool held = sparse ? b % 4 == 0 : b * 7 % 12 >= 5;
      const bool onPart = b >= 20 && b + 20 < bins;
      row[b] = held && onPart ? static_cast<int16_t>(1000 + 50 * std::sin(static_cast<double>(b) / 20) + random() % 7)
                              : Nd::Tools::kHeightNull;
      if (held && onPart && random() % 500 == 0) row[b] = 5000;
    }
  }
  return rows;
}

// Labels and removes the small clusters of one row (a copy, as the pipeline's row is sorted again each
// time) per iteration, with a reach of 5 bins and a step of 50 heights.
void BM_ClusterRow(benchmark::State& state) {
  const bool sparse = state.range(0) != 0;
  const std::vector<std::vector<int16_t>> rows = BaseRows(sparse ? 4000 : 438, sparse);
  Nd::Tools::Clusters clusters;
  std::vector<int16_t> row;
  size_t next = 0;
  for (auto _ : state) {
    row = rows[next++ % rows.size()];
    Nd::Tools::ClusterProfile(row, 5, 50, 10, true, clusters);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetLabel(sparse ? "sparse" : "default");
}

BENCHMARK(BM_ClusterRow)->Arg(0)->Arg(1);

} // namespace ProfileSortRowPassesBench

BENCHMARK_MAIN();
