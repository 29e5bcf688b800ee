// The profile sort tool on its workloads: the real Execute per frame over a replay that includes part
// ends and surface completions (median, mean and p99 in counters, frames per second from the mean,
// the mean as a multiple of the binning kernel measured in the same run), heap allocations per frame
// once the buffers are sized, the rows re-runs took as they stood instead of sorting them again,
// FinishSurface with and without worker threads (also with busy threads competing for the cores), the
// "Surface" output of a completed surface, and the check that both give the same bytes; and the base
// profile of one row alone.
//
// Workloads: "default" (two exposures of 1100 points, 438 bins, fixed-length surfaces of 13000 rows),
// "wide" (two exposures of 4000 points, 2000 bins) and "sparse" (two exposures of 1100 points spread
// over 4000 bins, so that most bins are gaps to fill). Frames cycle through a simulated scan of two
// parts; the host is a stub that keeps only the last surface.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <alloc/AllocationCounter.h>
#include <benchmark/benchmark.h>
#include <scansim/ScanSimulator.h>
#include <pipe/RecordingHost.h>
#include <TlPipe/MessageInput.h>
#include <TlPipe/ToolOutputInfo.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zParallel.h>

#include "BinningKernel.h"
#include "ProfileSort.h"

namespace {

using Nd::Tools::ProfileSort;
using Nd::Tools::ProfileSortAlgo;

class BenchTool : public ProfileSort {
public:
  using ProfileSort::Params; // the host's, beside this typed one
  ProfileSortParams& Params() { return params; }
  ProfileSortAlgo& Algo() { return algorithm; }
  // What the host's base does with a complete input set once it has checked and copied it.
  void RunInputSet(TlPipe::Tools::InputSet& inputs) { OnAllInputsReady(inputs); }
  using ProfileSort::OutputPerSurface;
};

struct Workload {
  const char* name;
  int32_t bins;
  int32_t points;
};
constexpr Workload kWorkloads[] = {{"default", 438, 1100}, {"wide", 2000, 4000}, {"sparse", 4000, 1100}};
constexpr int32_t kSurfaceRows = 13000;

ScanSim::ScanConfig ScanOf(const Workload& w) {
  ScanSim::ScanConfig c;
  c.seed = 7;
  c.pointsPerExposure = w.points;
  c.bins = w.bins;
  c.noise = 0.004;
  c.outlierRate = 1.0 / 2000;
  c.leadRows = 20;
  c.partRows = 150;
  c.gapRows = 50;
  if (w.bins != 438) {
    // X counts of 1 µm reach 32767 only 32.7 mm from the offset: the sensor's origin moves to its start.
    const double span = w.bins * c.xInterval;
    c.offset.x = span < 32.0 ? c.xStart : c.xStart + span / 2;
    const double end = c.xStart + w.bins * c.xInterval;
    c.partXStart = c.xStart + 1.0;
    c.partXEnd = end - 1.0;
    c.padXStart = c.xStart + 10.0;
    c.padXEnd = c.xStart + 14.0;
    c.darkXStart = end - 5.0;
    c.darkXEnd = end - 4.0;
  }
  return c;
}

// The scan's frames as the host hands them over and as the tool's base sees them, built once, with
// the binning kernel's view of them.
struct ScanFrames {
  std::vector<TlPipe::Tools::MessageInput> inputs;
  std::vector<TlPipe::Tools::InputSet> sets;
  std::vector<std::vector<std::span<const zPoint16s>>> points; // per frame, per message
  std::vector<int32_t> binOfX;                                  // the kernel's bin of every X count
};

ScanFrames& Frames(const Workload& w) {
  static ScanFrames frames[std::size(kWorkloads)];
  ScanFrames& f = frames[&w - kWorkloads];
  if (f.inputs.empty()) {
    const ScanSim::ScanSimulator simulator(ScanOf(w));
    ScanSim::SimFrame frame;
    for (size_t i = 0; i < simulator.FrameCount(); ++i) {
      simulator.MakeFrame(i, frame);
      f.inputs.push_back({"Input", simulator.Messages(frame)});
    }
    for (const auto& input : f.inputs) {
      f.sets.emplace_back(&input, 1);
      auto& spans = f.points.emplace_back();
      for (const Tl::Object& msg : input.messages)
        spans.emplace_back(TvProfileMsg_Points(msg.Get()), TvProfileMsg_PointCount(msg.Get()));
    }
    const ScanSim::ScanConfig& c = simulator.Config();
    f.binOfX.assign(size_t{1} << 16, -1);
    for (int32_t x = INT16_MIN + 1; x <= INT16_MAX; ++x) {
      const double bin = std::round((x * c.scale.x + c.offset.x - c.xStart) / c.xInterval);
      if (bin >= 0 && bin < w.bins) f.binOfX[static_cast<size_t>(x - INT16_MIN)] = static_cast<int32_t>(bin);
    }
  }
  return f;
}

struct Rig {
  Rig(const Workload& w, bool multiThread) : workload(w), tool(std::make_shared<BenchTool>()) {
    host.only = {"Surface"}; // and only the last one held
    host.hold = 1;
    tool->SetToolAllocator(nullptr);
    tool->Init(host);
    tool->BeginUpdateParams("bench");
    auto& pre = tool->Params().preprocessingParams;
    pre.profileEndX = pre.profileStartX.Get() + w.bins * pre.profileInterval.Get();
    pre.profileStitchCount = kSurfaceRows;
    tool->Params().useMultiThread = multiThread;
    tool->EndUpdateParams();
    tool->Start();
  }
  ~Rig() { tool->Stop(); }

  void Run(size_t count) {
    ScanFrames& frames = Frames(workload);
    for (size_t i = 0; i < count; ++i) Next(frames);
  }
  // Through the host's entry, which checks and copies the input set.
  void Next(ScanFrames& frames) { tool->ProcessInputSet(&frames.inputs[next++ % frames.inputs.size()], 1); }
  // Straight to the tool with an input set made beforehand.
  void NextSet(ScanFrames& frames) { tool->RunInputSet(frames.sets[next++ % frames.sets.size()]); }

  const Workload& workload;
  Pipe::Testing::RecordingHost host;
  std::shared_ptr<BenchTool> tool;
  size_t next = 0;
};

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

// The bytes of a surface message: heights, then intensities.
std::vector<uint8_t> SurfaceBytes(zObject msg) {
  std::vector<uint8_t> bytes;
  for (zArray2 array : {TvSurfaceMsg_PointsArray(msg, 0), TvSurfaceMsg_IntensityArray(msg, 0)}) {
    if (!array) continue;
    const auto* data = static_cast<const uint8_t*>(zArray2_Data(array));
    bytes.insert(bytes.end(), data, data + zArray2_Rows(array) * zArray2_Cols(array) * zArray2_ItemType(array)->size);
  }
  return bytes;
}

double Mean(const std::vector<double>& values) {
  return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The binning kernel's mean per frame over `count` frames of the scan.
double KernelMeanSeconds(const ScanFrames& frames, size_t bins, size_t count) {
  ProfileSortBench::BinningKernel kernel(frames.binOfX, bins);
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < count; ++i) {
    kernel.Run(frames.points[i % frames.points.size()]);
    benchmark::DoNotOptimize(kernel.Minimum().data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(count);
}

// One frame per iteration, handed to the tool as the host's base does, over a replay long enough to
// hold part ends and surface completions; counters give the per-frame distribution, the sustained rate
// (from the mean), the mean against the binning kernel, and the allocations per frame, of the tool
// alone and through the host's entry.
void BM_Execute(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  Rig rig(w, true);
  // Every buffer sized: two surfaces done, so that the tool also holds the second surface message it
  // fills while the host still holds the one before.
  rig.Run(2 * kSurfaceRows + 10);
  if (rig.host.CountOf("Surface") != 2 || TvSurfaceMsg_Length(rig.host.Last("Surface")) != kSurfaceRows ||
      TvSurfaceMsg_Width(rig.host.Last("Surface")) != static_cast<size_t>(w.bins)) {
    state.SkipWithError("the warm-up did not complete two surfaces of the expected size");
    return;
  }
  ScanFrames& frames = Frames(w);
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(state.max_iterations));
  const uint64_t allocationsBefore = ZykTest::Allocations();
  const int64_t reusedBefore = rig.tool->Algo().reusedRows;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rig.NextSet(frames);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double allocations = static_cast<double>(ZykTest::Allocations() - allocationsBefore);
  const double reused = static_cast<double>(rig.tool->Algo().reusedRows - reusedBefore);
  constexpr size_t kHostFrames = 1000;
  const uint64_t hostBefore = ZykTest::Allocations();
  for (size_t i = 0; i < kHostFrames; ++i) rig.Next(frames);
  state.counters["allocs_per_frame_host_entry"] = static_cast<double>(ZykTest::Allocations() - hostBefore) / kHostFrames;
  const double median = Percentile(seconds, 0.5);
  const double mean = Mean(seconds);
  const double kernel = KernelMeanSeconds(frames, static_cast<size_t>(w.bins), seconds.size());
  state.counters["median_us"] = median * 1e6;
  state.counters["mean_us"] = mean * 1e6;
  state.counters["p99_us"] = Percentile(seconds, 0.99) * 1e6;
  state.counters["frames_per_s"] = 1.0 / mean;
  state.counters["kernel_us"] = kernel * 1e6;
  state.counters["mean_per_kernel"] = mean / kernel;
  state.counters["allocs_per_frame"] = allocations / static_cast<double>(seconds.size());
  // Rows a forward re-run took as they stood instead of sorting them again.
  state.counters["reused_rows_per_frame"] = reused / static_cast<double>(seconds.size());
  state.SetLabel(w.name);
}

// The algorithm's own share: Append alone, once the buffers are sized.
void BM_Append(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  Rig rig(w, true);
  rig.Run(kSurfaceRows + 10);
  ScanFrames& frames = Frames(w);
  ProfileSortAlgo& algo = rig.tool->Algo();
  const uint64_t allocationsBefore = ZykTest::Allocations();
  size_t count = 0;
  for (auto _ : state) {
    const auto& messages = frames.inputs[rig.next++ % frames.inputs.size()].messages;
    benchmark::DoNotOptimize(algo.Append(Nd::Tools::Frame(messages)));
    ++count;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(ZykTest::Allocations() - allocationsBefore) / count;
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
  state.SetLabel(w.name);
}

// The base profile of one row alone, row after row of the parts of a surface one frame short of
// completion: the row's points loaded, the mask's bands set around the row before, and the bins settled.
// A change to this pass shows in a whole frame's timing only as a few per cent of it.
void BM_BaseProfileRow(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  Rig rig(w, false);
  rig.Run(kSurfaceRows - 1);
  ProfileSortAlgo& algo = rig.tool->Algo();
  std::vector<int32_t> rows;
  for (int32_t r = 1; r + 1 < kSurfaceRows; ++r)
    if (algo.rowValid[static_cast<size_t>(r)] && algo.rowValid[static_cast<size_t>(r) - 1]) rows.push_back(r);
  if (rows.empty()) {
    state.SkipWithError("no row with points");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    const int32_t r = rows[next++ % rows.size()];
    algo.ResetForReprocessing(r);
    algo.SetMaskBands(algo.heights.Row(static_cast<size_t>(r) - 1), r, false, 0);
    algo.CreateBaseProfile(r);
    benchmark::DoNotOptimize(algo.heights.Row(static_cast<size_t>(r)).data());
  }
  state.SetLabel(w.name);
}

// FinishSurface of a full 13000-row surface; the filters rewrite the same rows each time.
void BM_FinishSurface(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  const bool multiThread = state.range(1) != 0;
  Rig rig(w, multiThread);
  rig.Run(kSurfaceRows - 1); // one frame short of completion
  ProfileSortAlgo& algo = rig.tool->Algo();
  if (algo.currentRow != kSurfaceRows - 1) {
    state.SkipWithError("the surface is not one frame short of completion");
    return;
  }
  for (auto _ : state) algo.FinishSurface(false);
  // ZAPI_THREADS sets the pool's size, e.g. 4 to measure on exactly four threads.
  state.SetLabel(std::string(w.name) +
                 (multiThread ? ", " + std::to_string(zParallel_ThreadCount()) + " threads" : ", one thread"));
}

// FinishSurface on the worker threads while `spinners` busy threads compete for the same cores, as other
// processes do on a loaded machine: run it pinned to as many cores as the pool has threads
// (ZAPI_THREADS). A fixed slice per worker waits for whichever worker the scheduler preempts.
void BM_FinishSurfaceUnderLoad(benchmark::State& state) {
  const Workload& w = kWorkloads[0];
  Rig rig(w, true);
  rig.Run(kSurfaceRows - 1);
  ProfileSortAlgo& algo = rig.tool->Algo();
  if (algo.currentRow != kSurfaceRows - 1) {
    state.SkipWithError("the surface is not one frame short of completion");
    return;
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (int64_t i = 0; i < state.range(0); ++i)
    spinners.emplace_back([&stop] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  for (auto _ : state) algo.FinishSurface(false);
  stop = true;
  for (std::thread& spinner : spinners) spinner.join();
  state.SetLabel(std::string(w.name) + ", " + std::to_string(zParallel_ThreadCount()) + " threads, " +
                 std::to_string(state.range(0)) + " busy");
}

// The "Surface" output of a completed 13000-row surface: its Z extent and the copy into a kept message
// (the host holds only the last one, so the tool fills the other again).
void BM_OutputSurface(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  Rig rig(w, state.range(1) != 0);
  rig.Run(kSurfaceRows);
  if (rig.host.CountOf("Surface") != 1) {
    state.SkipWithError("no surface completed");
    return;
  }
  for (auto _ : state) rig.tool->OutputPerSurface(nullptr);
  state.SetLabel(std::string(w.name) + (state.range(1) != 0 ? ", worker threads on" : ", one thread"));
}

// Surfaces with the worker threads on and off hold the same bytes; reported as a counter, and a
// difference fails the benchmark.
void BM_MultiThreadIdentical(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  std::vector<uint8_t> bytes[2];
  for (auto _ : state) {
    for (int threads = 0; threads < 2; ++threads) {
      Rig rig(w, threads != 0);
      rig.Run(kSurfaceRows);
      if (rig.host.CountOf("Surface") != 1) {
        state.SkipWithError("no surface completed");
        return;
      }
      bytes[threads] = SurfaceBytes(rig.host.Last("Surface"));
    }
  }
  const bool identical = !bytes[0].empty() && bytes[0] == bytes[1];
  if (!identical) state.SkipWithError("surfaces with and without worker threads differ");
  state.counters["identical"] = identical ? 1 : 0;
  state.SetLabel(w.name);
}

// The lost-area fill of one row of the sparse scan (most of it the large-gap fill), on rows captured as
// row processing hands them over (with the fills off), so that its share of a sparse frame shows alone.
void BM_SparseRowFill(benchmark::State& state) {
  const Workload& w = kWorkloads[2];
  Rig rig(w, false);
  rig.Run(60); // into the first part
  ProfileSortAlgo& algo = rig.tool->Algo();
  const int32_t lostMin = algo.lostBinXSizeMin, lostMax = algo.lostBinXSizeMax, smallGap = algo.gapFillBinXSize;
  algo.lostBinXSizeMin = algo.lostBinXSizeMax = algo.gapFillBinXSize = 0;
  const auto first = static_cast<size_t>(algo.currentRow);
  constexpr size_t kRows = 64;
  rig.Run(kRows);
  algo.lostBinXSizeMin = lostMin;
  algo.lostBinXSizeMax = lostMax;
  algo.gapFillBinXSize = smallGap;
  const bool withIntensity = algo.intensities.Rows() > first;
  std::vector<std::vector<int16_t>> heights;
  std::vector<std::vector<uint8_t>> intensities;
  for (size_t r = first; r < first + kRows; ++r) {
    const auto h = algo.heights.Row(r);
    heights.emplace_back(h.begin(), h.end());
    if (withIntensity) {
      const auto in = algo.intensities.Row(r);
      intensities.emplace_back(in.begin(), in.end());
    }
  }
  const auto load = [&](size_t n) {
    std::copy(heights[n].begin(), heights[n].end(), algo.heights.Row(first).begin());
    if (withIntensity) std::copy(intensities[n].begin(), intensities[n].end(), algo.intensities.Row(first).begin());
  };
  double filled = 0;
  for (size_t n = 0; n < kRows; ++n) {
    load(n);
    algo.FillLostAreas(static_cast<int32_t>(first));
    const auto h = algo.heights.Row(first);
    filled += static_cast<double>(std::count(heights[n].begin(), heights[n].end(), ProfileSortAlgo::kNullHeight) -
                                  std::count(h.begin(), h.end(), ProfileSortAlgo::kNullHeight));
  }
  size_t n = 0;
  for (auto _ : state) {
    load(n++ % kRows);
    algo.FillLostAreas(static_cast<int32_t>(first));
    benchmark::ClobberMemory();
  }
  state.counters["filled_per_row"] = filled / kRows;
  state.counters["ns_per_filled_bin"] =
      benchmark::Counter(filled / kRows * static_cast<double>(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(w.name);
}

} // namespace

BENCHMARK(BM_Execute)->Arg(0)->Arg(1)->Iterations(30000)->Unit(benchmark::kMicrosecond);
// Sparse frames cost milliseconds each: a shorter replay, still over many part ends.
BENCHMARK(BM_Execute)->Arg(2)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseRowFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append)->Arg(0)->Arg(1)->Iterations(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaseProfileRow)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishSurface)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishSurfaceUnderLoad)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputSurface)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiThreadIdentical)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
