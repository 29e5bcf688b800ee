// Peak memory per point while a 16-bit surface TIFF of zeros (deflated, as tlpryx writes them) is
// read: by the host's reader, by tlpryx's surface source (the message a step gets) and by the surface
// data load tool. The peak is the process's resident high-water mark, reset before each read
// (/proc/self/clear_refs), over what was resident before it: "peak_bytes_per_point" against the 2
// bytes a point holds ("points" gives the size). Linux only, as are the benchmarks.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include "InputSource.h"
#include "SurfaceDataLoad.h"
#include "SurfaceTiff.h"

namespace {

namespace fs = std::filesystem;

class Probe : public Nd::Tools::SurfaceDataLoad {};

// A side x side surface of zeros, deflated in strips of one row.
fs::path ZeroSurface(uint32_t side) {
  static const fs::path dir = [] {
    char pattern[] = "/tmp/surface-peak-XXXXXX";
    return fs::path(mkdtemp(pattern));
  }();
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
    TlPryx::SourceContext context{fs::path(file).parent_path(), nullptr, nullptr, "bench"};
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

} // namespace

BENCHMARK(HostReader)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SurfaceSource)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DataLoadTool)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
