// Loading 2048 x 2048 surfaces through the tool's file reading (srf with intensity, float32 TIFF
// plain and deflated) and the converter's intensity generation per point. GDAL's read of the same
// TIFFs runs beside ours when gdal_translate is installed: one process writing to the MEM driver,
// with its start-up (gdal_translate --version) measured apart and reported as a counter.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <NdZykHelper/SrfFormat.h>
#include <Tl/Object.h>
#include <zApi/zType.h>

#include "SurfaceConverter.h"
#include "SurfaceDataLoad.h"
#include "surfacefiles/SurfaceFiles.h"

extern char** environ;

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
    std::vector<double> floats(heights.size());
    for (uint32_t r = 0; r < kSide; ++r)
      for (uint32_t c = 0; c < kSide; ++c) {
        const size_t i = size_t{r} * kSide + c;
        const double z = 3.0 * std::sin(r * 0.01) + 2.0 * std::cos(c * 0.013);
        heights[i] = static_cast<int16_t>(std::lround(z * 1000));
        intensity[i] = static_cast<uint8_t>((r + c) & 0xFF);
        floats[i] = z;
      }
    Nd::ZykHelper::SrfImage image;
    image.width = image.length = kSide;
    image.scale = {0.01, 0.01, 0.001};
    image.heights = heights;
    image.intensities = intensity;
    SurfaceFiles::WriteBytes(dir / "s.srf", Nd::ZykHelper::EncodeSrf(image, false));
    for (const auto& [name, compression] : {std::pair{"plain.tif", COMPRESSION_NONE}, {"deflate.tif", COMPRESSION_ADOBE_DEFLATE}}) {
      SurfaceFiles::TiffSpec spec;
      spec.width = spec.length = kSide;
      spec.bits = 32;
      spec.sampleFormat = SAMPLEFORMAT_IEEEFP;
      spec.compression = compression;
      spec.rowsPerStrip = 16;
      spec.samples = floats;
      spec.tags = SurfaceFiles::GeoTags(0.01, 0.01, 1, 0, 0, 0);
      SurfaceFiles::WriteTiff(dir / name, spec);
    }
  }
  ~Files() { fs::remove_all(dir); }
  fs::path dir;
};

Files& TheFiles() {
  static Files files;
  return files;
}

void Load(benchmark::State& state, const char* name) {
  const fs::path file = TheFiles().dir / name;
  Probe tool;
  for (auto _ : state) {
    tool.LoadSurfaceFile(file.string());
    if (tool.LoadStatus() != 1) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(tool.LoadedSurface().heights);
  }
  state.counters["points"] = double(kSide) * kSide;
}

void BM_LoadSrfWithIntensity(benchmark::State& state) { Load(state, "s.srf"); }
void BM_LoadFloat32Tiff(benchmark::State& state) { Load(state, "plain.tif"); }
void BM_LoadFloat32TiffDeflate(benchmark::State& state) { Load(state, "deflate.tif"); }

double RunSeconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Gdal(benchmark::State& state, const char* name) {
  if (!SurfaceFiles::HaveGdal()) {
    state.SkipWithError("gdal_translate is not installed");
    return;
  }
  const std::string file = (TheFiles().dir / name).string();
  double startup = 0;
  for (int i = 0; i < 3; ++i) startup += RunSeconds({"gdal_translate", "--version"}) / 3;
  for (auto _ : state) {
    const double seconds = RunSeconds({"gdal_translate", "-q", "-of", "MEM", file, "/dev/null"});
    if (seconds < 0) state.SkipWithError("gdal_translate failed");
    state.SetIterationTime(seconds);
  }
  state.counters["startup_ms"] = startup * 1e3;
}

void BM_GdalFloat32Tiff(benchmark::State& state) { Gdal(state, "plain.tif"); }
void BM_GdalFloat32TiffDeflate(benchmark::State& state) { Gdal(state, "deflate.tif"); }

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

} // namespace

BENCHMARK(BM_LoadSrfWithIntensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloat32Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloat32TiffDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalFloat32Tiff)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_GdalFloat32TiffDeflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_IntensityFromHeightmap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
