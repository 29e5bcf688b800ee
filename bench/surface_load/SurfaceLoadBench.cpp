// Loading 2048 x 2048 surfaces through the tool's file reading (srf with intensity; float32 and int16
// TIFF, plain and deflated) and the converter's intensity generation per point.
//
// Each TIFF row also reads the same file with GDAL in this process (GDALOpen, GDALRasterIO of the
// whole band into a buffer of the file's type, GDALClose), right after ours in the same iteration.
// Both are timed in processor time of this single-threaded process (so a busy machine does not tilt
// the comparison): the row's time is ours, "gdal_ms" GDAL's and "vs_gdal" ours over GDAL's (below 1:
// faster than GDAL). Repetitions (--benchmark_repetitions=N) add min, median and max. "faults" and
// "gdal_faults" count the page faults of one load: memory fresh from the system costs one a page, so
// a buffer that is not reused between loads shows here.
#include <algorithm>
#include <ctime>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <NdZykHelper/SrfFormat.h>
#include <Tl/Object.h>
#include <zApi/zType.h>
#ifdef ZYK_BENCH_GDAL
#include <gdal.h>
#include <sys/resource.h>
#endif

#include "SurfaceConverter.h"
#include "SurfaceDataLoad.h"
#include "surfacefiles/SurfaceFiles.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kSide = 2048;

class Probe : public Nd::Tools::SurfaceDataLoad {
public:
  LocalFileLoadTool& Local() { return params.loadFileLocal; }
};

struct Files {
  Files() {
    char pattern[] = "/tmp/surface-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::vector<int16_t> heights(size_t{kSide} * kSide);
    std::vector<uint8_t> intensity(heights.size());
    std::vector<double> floats(heights.size()), counts(heights.size());
    for (uint32_t r = 0; r < kSide; ++r)
      for (uint32_t c = 0; c < kSide; ++c) {
        const size_t i = size_t{r} * kSide + c;
        const double z = 3.0 * std::sin(r * 0.01) + 2.0 * std::cos(c * 0.013);
        heights[i] = static_cast<int16_t>(std::lround(z * 1000));
        intensity[i] = static_cast<uint8_t>((r + c) & 0xFF);
        floats[i] = z;
        counts[i] = heights[i];
      }
    Nd::ZykHelper::SrfImage image;
    image.width = image.length = kSide;
    image.scale = {0.01, 0.01, 0.001};
    image.heights = heights;
    image.intensities = intensity;
    SurfaceFiles::WriteBytes(dir / "s.srf", Nd::ZykHelper::EncodeSrf(image, false));
    struct Tiff {
      const char* name;
      uint16_t bits, format;
      int compression;
      const std::vector<double>* samples;
    };
    const Tiff tiffs[] = {{"float32.tif", 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_NONE, &floats},
                          {"float32_deflate.tif", 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_ADOBE_DEFLATE, &floats},
                          {"int16.tif", 16, SAMPLEFORMAT_INT, COMPRESSION_NONE, &counts},
                          {"int16_deflate.tif", 16, SAMPLEFORMAT_INT, COMPRESSION_ADOBE_DEFLATE, &counts}};
    for (const Tiff& t : tiffs) {
      SurfaceFiles::TiffSpec spec;
      spec.width = spec.length = kSide;
      spec.bits = t.bits;
      spec.sampleFormat = t.format;
      spec.compression = t.compression;
      spec.rowsPerStrip = 16;
      spec.samples = *t.samples;
      spec.tags = SurfaceFiles::GeoTags(0.01, 0.01, t.bits == 16 ? 0.001 : 1, 0, 0, 0);
      SurfaceFiles::WriteTiff(dir / t.name, spec);
    }
  }
  ~Files() { fs::remove_all(dir); }
  fs::path dir;
};

Files& TheFiles() {
  static Files files;
  return files;
}

// Processor time of this (single-threaded) process: what the work costs, apart from what other
// processes on a busy machine take from it.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The tool's load of one file; false when it failed.
bool LoadOnce(Probe& tool, const std::string& file) {
  tool.LoadSurfaceFile(file);
  benchmark::DoNotOptimize(tool.LoadedSurface().heights);
  return tool.LoadStatus() == 1;
}

#ifdef ZYK_BENCH_GDAL
// Page faults of this process so far: memory fresh from the system costs one per page first touched.
double Faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// GDAL's read of the whole band into a buffer of the file's own type; false when it failed.
bool GdalOnce(const std::string& file) {
  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
  if (!dataset) return false;
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  const GDALDataType type = GDALGetRasterDataType(band);
  const int width = GDALGetRasterXSize(dataset), height = GDALGetRasterYSize(dataset);
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height) * size_t(GDALGetDataTypeSizeBytes(type)));
  const CPLErr error = GDALRasterIO(band, GF_Read, 0, 0, width, height, buffer.get(), width, height, type, 0, 0);
  benchmark::DoNotOptimize(buffer.get());
  GDALClose(dataset);
  return error == CE_None;
}
#endif

void Load(benchmark::State& state, const char* name) {
  const std::string file = (TheFiles().dir / name).string();
  Probe tool;
  if (!LoadOnce(tool, file)) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state)
    if (!LoadOnce(tool, file)) state.SkipWithError("load failed");
  state.counters["points"] = double(kSide) * kSide;
}

// Ours and GDAL's on the same file, one after the other in each iteration; the iteration time is ours.
void LoadBesideGdal(benchmark::State& state, const char* name) {
  const std::string file = (TheFiles().dir / name).string();
  Probe tool;
#ifdef ZYK_BENCH_GDAL
  if (!LoadOnce(tool, file) || !GdalOnce(file)) {
    state.SkipWithError("a load failed");
    return;
  }
  double ours = 0, gdal = 0, ourFaults = 0, gdalFaults = 0;
  for (auto _ : state) {
    double start = CpuSeconds(), faults = Faults();
    if (!LoadOnce(tool, file)) state.SkipWithError("load failed");
    const double mine = CpuSeconds() - start;
    ourFaults += Faults() - faults;
    start = CpuSeconds();
    faults = Faults();
    if (!GdalOnce(file)) state.SkipWithError("GDAL's read failed");
    gdal += CpuSeconds() - start;
    gdalFaults += Faults() - faults;
    ours += mine;
    state.SetIterationTime(mine);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["gdal_ms"] = gdal / n * 1e3;
  state.counters["vs_gdal"] = gdal > 0 ? ours / gdal : 0.0;
  state.counters["faults"] = ourFaults / n;
  state.counters["gdal_faults"] = gdalFaults / n;
#else
  state.SkipWithError("built without GDAL (libgdal-dev)");
  (void)tool;
#endif
}

void BM_LoadSrfWithIntensity(benchmark::State& state) { Load(state, "s.srf"); }
void BM_LoadFloat32Tiff(benchmark::State& state) { LoadBesideGdal(state, "float32.tif"); }
void BM_LoadFloat32TiffDeflate(benchmark::State& state) { LoadBesideGdal(state, "float32_deflate.tif"); }
void BM_LoadInt16Tiff(benchmark::State& state) { LoadBesideGdal(state, "int16.tif"); }
void BM_LoadInt16TiffDeflate(benchmark::State& state) { LoadBesideGdal(state, "int16_deflate.tif"); }

void BM_IntensityFromHeightmap(benchmark::State& state) {
  Tl::Object target, source;
  zArray2_Construct(target.Out(), z16s_Type(), kSide, kSide, nullptr);
  zArray2_Construct(source.Out(), z16s_Type(), kSide, kSide, nullptr);
  auto* s = static_cast<int16_t*>(zArray2_Data(source.Get()));
  for (size_t i = 0; i < size_t{kSide} * kSide; ++i) s[i] = static_cast<int16_t>(i % 5000);
  for (auto _ : state) {
    Tl::Object out(Nd::Tools::GenerateIntensityFromHeightmap(target.Get(), {0, 0, 0}, {0.01, 0.01, 1}, source.Get(),
                                                             {0, 0, 0}, {0.02, 0.02, 1}, nullptr));
    benchmark::DoNotOptimize(out.Get());
  }
  state.counters["ns_per_point"] = benchmark::Counter(double(kSide) * kSide * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

} // namespace

BENCHMARK(BM_LoadSrfWithIntensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloat32Tiff)->Unit(benchmark::kMillisecond)->UseManualTime()->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_LoadFloat32TiffDeflate)->Unit(benchmark::kMillisecond)->UseManualTime()->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_LoadInt16Tiff)->Unit(benchmark::kMillisecond)->UseManualTime()->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_LoadInt16TiffDeflate)->Unit(benchmark::kMillisecond)->UseManualTime()->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_IntensityFromHeightmap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
