// What tlpryx spends on each file of a surface: a part of the default scan (150 rows x 438 bins, with
// the sensor's noise) encoded as the heights TIFF, the intensity TIFF, the PNG preview and the srf
// file, and all four written into a folder; and one large surface (that part tiled) written as a step
// writes it, its files side by side. The heap is set up as tlpryx run sets it. Sizes are reported as
// counters (bytes per file).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <malloc.h>
#include <string>

#include <scansim/ScanSimulator.h>
#include <scansim/SplitMix64.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "OutputWriter.h"
#include "PreviewPng.h"
#include "Progress.h"
#include "SurfaceMessages.h"
#include "SurfaceSrf.h"
#include "SurfaceTiff.h"
#include "WorkerPool.h"

namespace {

const TlPryx::SurfaceImage& Part() {
  static const TlPryx::SurfaceImage surface = [] {
    ScanSim::ScanConfig c;
    c.leadRows = 0;
    c.partRows = 150;
    c.gapRows = 0;
    c.parts = 1;
    const ScanSim::ScanSimulator simulator(c);
    const ScanSim::TruthGrid truth = simulator.Truth();
    TlPryx::SurfaceImage s;
    s.width = static_cast<uint32_t>(truth.grid.bins);
    s.length = static_cast<uint32_t>(truth.grid.rows);
    s.scale = {c.xInterval, c.yStep, c.scale.z};
    ScanSim::SplitMix64 noise(7);
    for (int32_t r = 0; r < truth.grid.rows; ++r)
      for (int32_t b = 0; b < truth.grid.bins; ++b) {
        const int16_t h = truth.At(r, b);
        // Noise of +-4 counts, as the default scan has (0.004 mm).
        s.heights.push_back(h == TlPryx::kNullHeight ? h : static_cast<int16_t>(h + static_cast<int>(noise.Next() % 9) - 4));
        s.intensities.push_back(simulator.Intensity(r, b, 0));
      }
    return s;
  }();
  return surface;
}

template <std::vector<uint8_t> (*Encode)(const TlPryx::SurfaceImage&)> void BM_Encode(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> encoded = Encode(Part());
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["raw"] = static_cast<double>(Part().heights.size() * sizeof(int16_t));
}
BENCHMARK(BM_Encode<TlPryx::EncodeSurfaceTiff>)->Name("HeightsTiff")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode<TlPryx::EncodeIntensityTiff>)->Name("IntensityTiff")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode<TlPryx::EncodePreviewPng>)->Name("PreviewPng")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode<TlPryx::EncodeSurfaceSrf>)->Name("Srf")->Unit(benchmark::kMicrosecond);

// The four files of a surface into a staging folder, as a replay writes them.
void BM_SurfaceFiles(benchmark::State& state) {
  zApi::ScratchFolder folder(std::filesystem::temp_directory_path().string(), "HostWriteBench-");
  if (!folder.Created()) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  size_t n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        TlPryx::WriteSurfaceFiles(folder.Path(), "Surface_" + std::to_string(n++), Part(), TlPryx::FileMode::Staged));
}
BENCHMARK(BM_SurfaceFiles)->Name("SurfaceFilesStaged")->Unit(benchmark::kMicrosecond);

// A side x side surface (the part tiled) as a step's message, through a step's writer with the
// encoders tlpryx run gives it: how long its files take once the tool has sent it. With a second
// argument of 1, the files report their rows to a terminal's progress line (drawn into nothing), as
// at a terminal.
void BM_LargeSurfaceStep(benchmark::State& state) {
  zApi::ScratchFolder folder(std::filesystem::temp_directory_path().string(), "HostWriteBench-");
  if (!folder.Created()) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  const auto side = static_cast<uint32_t>(state.range(0));
  const TlPryx::SurfaceImage& part = Part();
  TlPryx::SurfaceImage large;
  large.width = side;
  large.length = side;
  large.scale = part.scale;
  large.heights.resize(size_t{side} * side);
  large.intensities.resize(size_t{side} * side);
  for (uint32_t r = 0; r < side; ++r)
    for (uint32_t c = 0; c < side; ++c) {
      const size_t from = size_t{r % part.length} * part.width + c % part.width;
      large.heights[size_t{r} * side + c] = part.heights[from];
      large.intensities[size_t{r} * side + c] = part.intensities[from];
    }
  const TlPryx::RecordedOutput record{"Surface", TlPipe::Tools::OutputKind::Data, 0, 0,
                                      TlPryx::MessageFromSurface(large, nullptr)};
  const bool shown = state.range(1) != 0;
  std::ostream nowhere(nullptr);
  TlPryx::ProgressMeter meter(&nowhere, TlPryx::ProgressDisplay::InPlace);
  size_t n = 0;
  for (auto _ : state) {
    const std::filesystem::path step = zApi::SystemPath(folder.Path()) / ("step" + std::to_string(n++));
    std::filesystem::create_directory(step);
    TlPryx::WriteProgress progress([&meter] { meter.Written(); });
    meter.StartStep("load");
    TlPryx::StepOutputWriter writer(step, TlPryx::FileMode::Atomic, TlPryx::WorkerPool::ThreadsForEncoding());
    if (shown) {
      writer.ReportTo(&progress);
      progress.Expect(TlPryx::WorkOf(record.message.Get()));
      meter.Writing(1, &progress);
    }
    writer.Write(record);
    benchmark::DoNotOptimize(writer.Finish());
  }
  state.counters["points"] = static_cast<double>(large.PointCount());
}
BENCHMARK(BM_LargeSurfaceStep)
    ->Name("LargeSurfaceStep")
    ->ArgNames({"side", "shown"})
    ->ArgsProduct({{8192}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  // As tlpryx run does: buffers of a surface's size stay in the heap from one surface to the next.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
