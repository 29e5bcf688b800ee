// The barcode tool's Execute on 400 x 400 and 1000 x 1000 regions (QR, Code 128, DataMatrix, and
// regions without a code, smooth and rough, searched with "Any"), learning of a QR code's settings, and zxing-cpp decoding
// the same images beside it: times and decode rates over a generated set of mixed, damaged, turned codes.
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <codes/CodeSurfaces.h>
#include <Tl/Logging.h>
#include <TlVision/TlVision.h>
#include "MatTemplated.h"
#include "SurfaceBarcode.h"
#include "ToolRunner.h"

namespace {

using namespace CodeImages;
using TlPryx::Json;
using Params = std::vector<std::pair<std::string, Json>>;

enum Kind { kQR, kCode128, kDatamatrix, kNone, kNoise };
const char* const kTexts[] = {"https://example.test/p/4711", "PART-0042-77", "SN 2026 LOT B7", "", ""};

struct Sample {
  Tl::Object surface;
  std::string text;
  int kind;
};

// A code of `kind` in the middle of a size x size surface (pitch 0.05 mm), engraved into the heights
// and printed in the intensity.
Sample MakeSample(int kind, int size, double angle = 0, double noise = 0.002, uint64_t seed = 1,
                  const std::string& text = {}) {
  Sample s;
  s.kind = kind;
  s.text = text.empty() ? kTexts[kind] : text;
  const double extent = size * 0.05;
  CodeLayout l;
  l.centreX = l.centreY = extent / 2;
  l.angleDeg = angle;
  switch (kind) {
  case kQR: l.grid = EncodeQR(s.text); l.module = extent * 0.5 / l.grid.cols; break;
  case kCode128:
    l.grid = EncodeLinear(LinearCode::Code128, s.text);
    l.module = extent * 0.7 / l.grid.cols;
    l.barHeight = extent * 0.3;
    break;
  case kDatamatrix: l.grid = EncodeDataMatrix(s.text); l.module = extent * 0.4 / l.grid.cols; break;
  default: break;
  }
  SurfaceSpec spec;
  spec.cols = spec.rows = size;
  spec.scale = {0.05, 0.05, 0.001};
  spec.engraved = true;
  spec.depth = 0.1;
  spec.noise = noise;
  spec.intensity = true;
  spec.seed = seed;
  if (kind == kNone) { // a smooth tilted plane: min-max scaling would make plain noise full-contrast
    spec.tiltX = 0.01;
    spec.noise = 0.0002;
  }
  // Rough noise: edges everywhere, so the DataMatrix search runs until the time limit stops it.
  if (kind == kNoise) spec.noise = 0.05;
  s.surface = kind >= kNone ? MakeCodeSurface(std::vector<CodeLayout>{}, spec) : MakeCodeSurface(l, spec);
  return s;
}

struct Tool {
  explicit Tool(Params params) {
    runner = std::make_unique<TlPryx::ToolRunner>(std::make_shared<Nd::Tools::SurfaceBarcode>());
    runner->Init();
    params.emplace_back("UseRegion", false);
    params.emplace_back("DataType", "Heightmap");
    runner->SetParams(params);
    runner->Start();
  }
  // The host switches the three diagnostic image outputs off (a pipeline that shows none of them).
  void DisableImages() {
    TlPipe::Tools::ITool& t = runner->Tool();
    for (size_t i = 0; i < t.OutputCount(); ++i) {
      const std::string& id = t.OutputAt(i).Id();
      if (id == "DiagnosticSurface" || id == "DecodeImage" || id == "DotpeenImage") t.OutputAt(i).Enable(false);
    }
  }
  std::string Decode(const Tl::Object& surface) {
    runner->ProcessInputSet({{"SurfaceInput", {surface}}});
    zObject code = runner->LastSentOn("Code");
    std::string text = code ? TvStringMsg_Text(code) : "";
    // Like a host, hold each output's latest message only: a history kept over thousands of runs
    // would measure the harness's growing memory rather than the tool.
    runner->ReleaseEarlierInputSets();
    return text;
  }
  std::unique_ptr<TlPryx::ToolRunner> runner;
};

// The image the tool decodes before thresholding: the heights as 8 bits, holes filled.
Nd::Vision::MatTemplatedz8u GreyOf(const Tl::Object& surface) {
  const Nd::Vision::Region3d<double> whole{0, 0, -1e9, 1e9, 1e9, 2e9, 0, 0, 0};
  Nd::Vision::MatTemplatedz8u grey;
  grey = Nd::Vision::MatTemplatedz16s(surface.Get(), whole);
  grey.Inpaint();
  return grey;
}

std::string Zxing(const Nd::Vision::MatTemplatedz8u& grey) {
  const cv::Mat m = grey.GetMat();
  const ZXing::ImageView view(m.data, m.cols, m.rows, ZXing::ImageFormat::Lum);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::DataMatrix |
                   ZXing::BarcodeFormat::EAN13);
  const ZXing::Result r = ZXing::ReadBarcode(view, hints);
  return r.isValid() ? r.text() : std::string();
}

const char* TypeOf(int kind) {
  switch (kind) {
  case kQR: return "QR Code";
  case kCode128: return "CODE128";
  case kDatamatrix: return "Datamatrix";
  default: return "Any";
  }
}

void BM_Execute(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  const Sample sample = MakeSample(kind, size);
  // Noise on wide bars makes zbar see edges inside them; Otsu cleans the bars.
  Tool tool(kind == kCode128 ? Params{{"CodeType", TypeOf(kind)}, {"ThresholdMode", "Otsu"}}
                             : Params{{"CodeType", TypeOf(kind)}});
  if (state.range(2) == 0) tool.DisableImages();
  const std::string read = tool.Decode(sample.surface);
  if (read != sample.text) {
    state.SkipWithError(("the tool read '" + read + "' instead of '" + sample.text + "'").c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tool.Decode(sample.surface));
}

// "Any" on a code: zbar scans with every symbology first, so a DataMatrix code is read only after it.
void BM_ExecuteAny(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  const Sample sample = MakeSample(kind, size);
  Tool tool(Params{{"CodeType", "Any"}});
  const std::string read = tool.Decode(sample.surface);
  if (read != sample.text) {
    state.SkipWithError(("the tool read '" + read + "' instead of '" + sample.text + "'").c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tool.Decode(sample.surface));
}
BENCHMARK(BM_ExecuteAny)->Apply([](benchmark::internal::Benchmark* b) {
  for (int kind : {kQR, kDatamatrix})
    for (int size : {400, 1000}) b->Args({kind, size});
  b->Unit(benchmark::kMillisecond);
})->ArgNames({"kind", "size"});

void BM_Zxing(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  const Sample sample = MakeSample(kind, size);
  const Nd::Vision::MatTemplatedz8u grey = GreyOf(sample.surface);
  if (Zxing(grey) != sample.text) {
    state.SkipWithError("zxing-cpp did not read the sample");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Zxing(grey));
}

// images:1 is the tool as it comes (every output on); images:0 shows what the three diagnostic
// images cost at 400 x 400. Kinds 3 and 4 search "Any" on surfaces without a code, smooth and rough.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int kind : {kQR, kCode128, kDatamatrix, kNone}) {
    for (int size : {400, 1000}) b->Args({kind, size, 1});
    b->Args({kind, 400, 0});
  }
  for (int size : {400, 1000}) b->Args({kNoise, size, 1});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Execute)->Apply(Sizes)->ArgNames({"kind", "size", "images"});
BENCHMARK(BM_Zxing)->Apply([](benchmark::internal::Benchmark* b) {
  for (int kind : {kQR, kCode128, kDatamatrix})
    for (int size : {400, 1000}) b->Args({kind, size});
  b->Unit(benchmark::kMillisecond);
})->ArgNames({"kind", "size"});

void BM_LearnQR(benchmark::State& state) {
  const Sample sample = MakeSample(kQR, 400);
  Tool tool(Params{{"CodeType", "QR Code"}, {"ThresholdMode", "Fixed"}, {"Threshold", 250}}); // a setting that misreads
  tool.Decode(sample.surface);
  for (auto _ : state) {
    tool.runner->SetParam("CodeType", "QR Code");
    tool.runner->SetParam("Mode", "Learn parameters for type");
  }
  state.counters["learned"] =
      tool.runner->Params().FindPath("ThresholdMode")->GetVariant() != Tl::Params::Variant(int64_t{1}) ? 1 : 0;
}
BENCHMARK(BM_LearnQR)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both decoders over the same 240 generated codes: QR, Code 128, DataMatrix, EAN-13 payloads, turned,
// tilted, noisy, with dropouts and a hole over part of some codes.
void BM_DecodeRate(benchmark::State& state) {
  std::mt19937 rng(2026);
  std::vector<Sample> set;
  for (int i = 0; i < 240; ++i) {
    const int kind = i % 3;
    std::uniform_real_distribution<double> angle(0, 40), noise(0.001, 0.015);
    Sample s = MakeSample(kind, 400, angle(rng), noise(rng), static_cast<uint64_t>(i + 1),
                          std::string(kTexts[kind]) + "-" + std::to_string(i));
    if (i % 4 == 3) { // damage: a hole over the code's edge
      zArray2 h = TvSurfaceMsg_PointsArray(s.surface.Get(), 0);
      for (int r = 110; r < 150; ++r)
        for (int c = 110; c < 150; ++c) *static_cast<z16s*>(zArray2_Item(h, r, c)) = -32768;
    }
    set.push_back(std::move(s));
  }
  Tool tool(Params{{"CodeType", "Any"}, {"ThresholdMode", state.range(0) ? "Adaptive" : "None"}});
  double toolRead = 0, zxRead = 0, toolSeconds = 0, zxSeconds = 0;
  for (auto _ : state) {
    toolRead = zxRead = toolSeconds = zxSeconds = 0;
    for (const Sample& s : set) {
      auto t0 = std::chrono::steady_clock::now();
      toolRead += tool.Decode(s.surface) == s.text ? 1 : 0;
      auto t1 = std::chrono::steady_clock::now();
      const auto grey = GreyOf(s.surface);
      auto t2 = std::chrono::steady_clock::now();
      zxRead += Zxing(grey) == s.text ? 1 : 0;
      auto t3 = std::chrono::steady_clock::now();
      toolSeconds += std::chrono::duration<double>(t1 - t0).count();
      zxSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
  }
  const double n = static_cast<double>(set.size());
  state.counters["codes"] = n;
  state.counters["tool_rate"] = toolRead / n;
  state.counters["zxing_rate"] = zxRead / n;
  state.counters["tool_ms_per_code"] = 1000 * toolSeconds / n;
  state.counters["zxing_ms_per_code"] = 1000 * zxSeconds / n;
}
BENCHMARK(BM_DecodeRate)->Unit(benchmark::kSecond)->Iterations(1)->ArgName("adaptive")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
  // The tool logs every decoded code; keep the benchmark's output to its table.
  Tl::Logging::SetLogSink([](const Tl::Logging::LogRecord&) { return zOK; });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
