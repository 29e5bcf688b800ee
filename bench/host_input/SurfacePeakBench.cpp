// Peak memory per point while a 16-bit surface TIFF of zeros (deflated, as tlpryx writes them) is
// read: by the host's reader, by tlpryx's surface source (the message a step gets) and by the surface
// data load tool. The peak is the process's resident high-water mark, reset before each read
// (/proc/self/clear_refs), over what was resident before it: "peak_bytes_per_point" against the 2
// bytes a point holds ("points" gives the size). Linux only, as are the benchmarks.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include "InputSource.h"
#include "SurfaceDataLoad.h"
#include "SurfaceTiff.h"

namespace {

namespace fs = std::filesystem;

class Probe : public Nd::Tools::SurfaceDataLoad {};

// The folder of the surfaces and jobs, made at the first use and removed with what it holds when the
// program ends.
class ScratchFolder {
public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "surface-peak-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the surfaces");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

// A side x side surface of zeros, deflated in strips of one row.
fs::path ZeroSurface(uint32_t side) {
  static const ScratchFolder scratch;
  const fs::path& dir = scratch.Path();
  const fs::path file = dir / ("zeros_" + std::to_string(side) + ".tif");
  if (fs::exists(file)) return file;
  TIFF* tif = TIFFOpen(file.c_str(), "w8");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "NullValue=-32768");
  std::vector<int16_t> row(side, 0);
  for (uint32_t r = 0; r < side; ++r) TIFFWriteScanline(tif, row.data(), r, 0);
  TIFFClose(tif);
  return file;
}

// A line of /proc/self/status in bytes ("VmHWM", "VmRSS").
double StatusBytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) * 1024;
  return -1;
}

// Resets the high-water mark to what is resident now; false where the system does not allow it.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

template <class Read>
void Peak(benchmark::State& state, Read read) {
  const auto side = static_cast<uint32_t>(state.range(0));
  const fs::path file = ZeroSurface(side);
  const double points = double(side) * side;
  double perPoint = 0;
  for (auto _ : state) {
    if (!ResetPeak()) {
      state.SkipWithError("cannot reset the peak (/proc/self/clear_refs)");
      return;
    }
    const double before = StatusBytes("VmRSS");
    if (!read(file.string())) {
      state.SkipWithError("the read failed");
      return;
    }
    perPoint = (StatusBytes("VmHWM") - before) / points;
  }
  state.counters["points"] = points;
  state.counters["peak_bytes_per_point"] = perPoint;
}

void HostReader(benchmark::State& state) {
  Peak(state, [](const std::string& file) {
    const TlPryx::SurfaceImage surface = TlPryx::ReadSurfaceTiff(file);
    benchmark::DoNotOptimize(surface.heights.data());
    return surface.heights.size() == surface.PointCount();
  });
}

void SurfaceSource(benchmark::State& state) {
  Peak(state, [](const std::string& file) {
    TlPryx::SourceContext context{fs::path(file).parent_path(), nullptr, nullptr, "bench", {}};
    auto source = TlPryx::MakeInputSource(
        "surface", TlPryx::Json{{"kind", "surface"}, {"files", {fs::path(file).filename().string()}}}, context);
    std::vector<Tl::Object> messages;
    return source->Next(messages) && messages.size() == 1;
  });
}

void DataLoadTool(benchmark::State& state) {
  Peak(state, [](const std::string& file) {
    Probe tool;
    tool.LoadSurfaceFile(file);
    benchmark::DoNotOptimize(tool.LoadedSurface().heights);
    return tool.LoadStatus() == 1;
  });
}

// Peak resident bytes of a tlpryx run (its whole process) of the data load tool on `folder`, which
// writes the loaded surface as a step's output; -1 when the run failed.
double TlpryxPeak(const fs::path& folder) {
  const fs::path job = folder.parent_path() / (folder.filename().string() + ".json");
  std::ofstream(job) << R"({"name": "load", "steps": [{"name": "load", "tool": "ZykAppSurfaceDataLoad",
    "params": {"LoadFileLocal/FolderPathLocal": ")" << folder.string() << R"(", "LocalMode": true,
               "LoadFileLocal/FormatLocal": "tif", "LoadFileLocal/AutoLoad": true,
               "LoadFileLocal/LoadModeLocal": "Continuously"},
    "inputs": {"StreamInput": {"kind": "empty", "count": 1}}}]})";
  const std::string tlpryx = (fs::path(BENCH_BIN_DIR) / "tlpryx").string();
  const std::string out = (folder.parent_path() / (folder.filename().string() + "_out")).string();
  fs::remove_all(out);
  const pid_t child = fork();
  if (child == 0) {
    execl(tlpryx.c_str(), "tlpryx", "run", "--quiet", job.c_str(), "--out", out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  fs::remove_all(out);
  return static_cast<double>(usage.ru_maxrss) * 1024;
}

// The data load tool in a tlpryx job, loading the surface and having it written: the peak of the run
// over that of the same run on a 64 x 64 surface.
void DataLoadJob(benchmark::State& state) {
  const auto side = static_cast<uint32_t>(state.range(0));
  const auto alone = [](uint32_t n) {
    const fs::path file = ZeroSurface(n);
    const fs::path folder = file.parent_path() / ("job_" + std::to_string(n));
    fs::create_directories(folder);
    fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
    return folder;
  };
  const fs::path small = alone(64), large = alone(side);
  double perPoint = 0;
  for (auto _ : state) {
    const double base = TlpryxPeak(small), peak = TlpryxPeak(large);
    if (base < 0 || peak < 0) {
      state.SkipWithError("a tlpryx run failed");
      return;
    }
    perPoint = (peak - base) / (double(side) * side);
  }
  state.counters["points"] = double(side) * side;
  state.counters["peak_bytes_per_point"] = perPoint;
}

} // namespace

BENCHMARK(DataLoadJob)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(HostReader)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SurfaceSource)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DataLoadTool)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
