// The barcode tool's Execute on 400 x 400 and 1000 x 1000 regions (QR, Code 128, DataMatrix, and
// regions without a code, smooth and rough, searched with "Any"), learning of a QR code's settings, and zxing-cpp decoding
// the same images beside it: times and decode rates over a generated set of mixed, damaged, turned codes,
// and hard sets where the tool often reads nothing. `--write-sets DIR` writes the sets as files instead.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <NdVision/HeightImage.h>
#include <benchsupport/LastLogLine.h>
#include <codes/CodeSurfaces.h>
#include <greycases/HeightsToGreyCases.h>
#include <Tl/Logging.h>
#include <TlVision/TlVision.h>
#include "BenchSamples.h"
#include "BenchSets.h"
#include "MatTemplated.h"
#include "SurfaceBarcode.h"
#include "ToolRunner.h"

namespace {

using namespace CodeImages;
using namespace BarcodeBench;
using TlPryx::Json;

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

// The naive image: heights min-max stretched to 0 .. 255, holes filled.
Nd::Vision::MatTemplatedz8u NaiveGrey(const Tl::Object& surface) {
  zArray2 h = TvSurfaceMsg_PointsArray(surface.Get(), 0);
  const auto cols = static_cast<int>(TvSurfaceMsg_Width(surface.Get())), rows = static_cast<int>(TvSurfaceMsg_Length(surface.Get()));
  int lo = 32767, hi = -32767;
  const auto* v = static_cast<const z16s*>(zArray2_Data(h));
  const size_t n = static_cast<size_t>(rows) * cols;
  for (size_t i = 0; i < n; ++i)
    if (v[i] != -32768) {
      lo = std::min<int>(lo, v[i]);
      hi = std::max<int>(hi, v[i]);
    }
  std::vector<uint8_t> px(n), mask(n);
  for (size_t i = 0; i < n; ++i) {
    mask[i] = v[i] == -32768;
    px[i] = mask[i] || hi <= lo ? 0 : static_cast<uint8_t>(std::lround((v[i] - lo) * 255.0 / (hi - lo)));
  }
  cv::Mat filled;
  Nd::Vision::Inpaint(cv::Mat(rows, cols, CV_8UC1, px.data()), cv::Mat(rows, cols, CV_8UC1, mask.data()), filled, 3.0, 1);
  return Nd::Vision::MatTemplatedz8u(rows, cols, filled.data, {0, 0, 0}, {1, 1, 1});
}

std::string ZxingAll(const Nd::Vision::MatTemplatedz8u& grey) {
  const cv::Mat m = grey.GetMat();
  const ZXing::ImageView view(m.data, m.cols, m.rows, ZXing::ImageFormat::Lum);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::DataMatrix |
                   ZXing::BarcodeFormat::EAN13);
  const ZXing::Result r = ZXing::ReadBarcode(view, hints);
  return r.isValid() ? r.text() : std::string();
}

// The rate benchmarks' label ("QR Code engraved") and cases (each code type in each variant, 40 codes).
std::string RateLabel(int kind, int variant) {
  return std::string(kCodeKindNames[kind]) + " " +
         (variant == kEngraved ? "engraved" : variant == kRaised ? "raised" : "tilted");
}
void RateCases(benchmark::internal::Benchmark* b) {
  for (int kind : {kRateQR, kRateDatamatrix, kRateCode128, kRateEan13})
    for (int variant : {kEngraved, kRaised, kTilted}) b->Args({kind, variant, 40});
  b->Unit(benchmark::kSecond)->Iterations(1);
}

// Decode rates on generated code surfaces with the degradations of real scans, per code type and
// variant: engraved, raised, and engraved into a plate tilted by 0.5 degree with 2 % nulls. Each
// surface draws its own turn, module size, blur, perspective, uneven depth, noise, spikes and
// dropouts. The tool runs with its defaults on the heights (CodeType Any, no region); zxing-cpp
// reads a naive image of the same surface (min-max stretch, holes filled).
// Per code type and variant: codes read right by the tool (defaults) and by zxing-cpp, and wrong reads.
void BM_DecodeRates(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), variant = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  std::vector<RateSample> set;
  for (int i = 0; i < count; ++i) set.push_back(MakeRateSample(kind, variant, RateSeed(kind, variant, i)));
  Tool tool(Params{});
  double toolRead = 0, zxRead = 0, toolWrong = 0, zxWrong = 0, toolSeconds = 0;
  for (auto _ : state) {
    toolRead = zxRead = toolWrong = zxWrong = toolSeconds = 0;
    for (const RateSample& s : set) {
      const auto t0 = std::chrono::steady_clock::now();
      const std::string read = tool.Decode(s.surface);
      toolSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      toolRead += read == s.text;
      toolWrong += !read.empty() && read != s.text;
      const std::string zx = ZxingAll(NaiveGrey(s.surface));
      zxRead += zx == s.text;
      zxWrong += !zx.empty() && zx != s.text;
    }
  }
  state.SetLabel(RateLabel(kind, variant));
  state.counters["codes"] = count;
  state.counters["tool"] = toolRead;
  state.counters["zxing"] = zxRead;
  state.counters["tool_wrong"] = toolWrong;
  state.counters["zxing_wrong"] = zxWrong;
  state.counters["tool_ms"] = 1000 * toolSeconds / count;
}
BENCHMARK(BM_DecodeRates)->Apply(RateCases)->ArgNames({"type", "variant", "n"});

// Decode rates on labels as parts carry them: the code with a line of text under it, rules above and
// below and an arrow at its side; one-dimensional codes with bars of 2 to 4 points, two-dimensional
// ones with modules of 3 to 7; edges anti-aliased; height noise between a twentieth and a tenth of the
// modules' depth; engraved 0.10 mm, raised 0.15 mm, or engraved into a plate tilted by 0.5 degree with
// 2 % nulls; the plate a little larger than the code, so that the label's edges may leave it. The
// tool runs with its defaults (CodeType Any) but for ReversePolarity on raised codes and the
// DataMatrix search's time limit.

// Per code type and variant: labels read right by the tool with its defaults, and wrong reads.
void BM_LabelRates(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), variant = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  // Raised modules stand high, light: zbar reads dark codes, so raised ones need ReversePolarity. A
  // DataMatrix limit that a loaded machine does not reach: the runs compare images, not time.
  Tool tool(Params{{"ReversePolarity", variant == kRaised}, {"TimeOut", 2000}});
  double read = 0, wrong = 0, seconds = 0;
  for (auto _ : state) {
    read = wrong = seconds = 0;
    for (int i = 0; i < count; ++i) {
      std::string text;
      const Tl::Object surface = MakeLabelSample(kind, variant, RateSeed(kind, variant, 500 + i), text);
      const auto t0 = std::chrono::steady_clock::now();
      const std::string got = tool.Decode(surface);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      read += got == text;
      wrong += !got.empty() && got != text;
    }
  }
  state.SetLabel(RateLabel(kind, variant));
  state.counters["codes"] = count;
  state.counters["tool"] = read;
  state.counters["tool_wrong"] = wrong;
  state.counters["tool_ms"] = 1000 * seconds / count;
}
BENCHMARK(BM_LabelRates)->Apply(RateCases)->ArgNames({"type", "variant", "n"});

// The label kinds of LabelStyle, engraved, each with the code types it concerns: labels read right by
// the tool with its defaults (ReversePolarity on for light on dark), and wrong reads.
void BM_LabelKindRates(benchmark::State& state) {
  const int style = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
  const int count = static_cast<int>(state.range(2));
  Tool tool(Params{{"ReversePolarity", style == kLightOnDarkLabel}, {"TimeOut", 2000}});
  double read = 0, wrong = 0, seconds = 0;
  for (auto _ : state) {
    read = wrong = seconds = 0;
    for (int i = 0; i < count; ++i) {
      std::string text;
      const Tl::Object surface =
          MakeLabelSample(kind, kEngraved, RateSeed(kind, kEngraved, 900 + 100 * style + i), text, style);
      const auto t0 = std::chrono::steady_clock::now();
      const std::string got = tool.Decode(surface);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      read += got == text;
      wrong += !got.empty() && got != text;
    }
  }
  state.SetLabel(std::string(kCodeKindNames[kind]) + ", " + kLabelStyleNames[style]);
  state.counters["codes"] = count;
  state.counters["tool"] = read;
  state.counters["tool_wrong"] = wrong;
  state.counters["tool_ms"] = 1000 * seconds / count;
}
BENCHMARK(BM_LabelKindRates)->Apply([](benchmark::internal::Benchmark* b) {
  for (int style : {kDenseLabel, kLightOnDarkLabel})
    for (int kind : {kRateQR, kRateDatamatrix}) b->Args({style, kind, 40});
  for (int kind : {kRateCode128, kRateEan13}) b->Args({kFineBarsLabel, kind, 40});
  b->Unit(benchmark::kSecond)->Iterations(1);
})->ArgNames({"style", "type", "n"});

// The hard sets (BenchSamples.h), per code type and variant: damaged codes, low-contrast raised codes
// with and without ReversePolarity, plates of noise alone and large plates (500 to 800 points a side,
// so that the QR tiles run). The tool runs with CodeType the code's type, ReversePolarity on raised
// codes (but for HardLowContrast) and its own TimeOut: what a line runs, where time per part counts.
// Read rates, wrong reads (on noise: anything read) and the tool's time per surface.
void BM_HardRates(benchmark::State& state) {
  static const std::vector<Group> groups = HardGroups();
  const Group& g = groups[static_cast<size_t>(state.range(0))];
  Tool tool(g.params);
  double read = 0, wrong = 0, seconds = 0;
  for (auto _ : state) {
    read = wrong = seconds = 0;
    for (int i = 0; i < g.count; ++i) {
      std::string text;
      const Tl::Object surface = g.make(i, text);
      const auto t0 = std::chrono::steady_clock::now();
      const std::string got = tool.Decode(surface);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      read += !text.empty() && got == text;
      wrong += !got.empty() && got != text;
    }
  }
  state.SetLabel(g.Name());
  state.counters["codes"] = g.count;
  state.counters["tool"] = read;
  state.counters["tool_wrong"] = wrong;
  state.counters["tool_ms"] = 1000 * seconds / g.count;
}
BENCHMARK(BM_HardRates)->Apply([](benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < HardGroups().size(); ++i) b->Arg(static_cast<int64_t>(i));
  b->Unit(benchmark::kSecond)->Iterations(1);
})->ArgNames({"group"});

// Per ThresholdMode: codes read on the flat copies and on their tilted copies, and results that two
// spike points change, over QR and DataMatrix codes (CodeType Any, the rest defaults).
void BM_TiltAndSpikes(benchmark::State& state) {
  const char* const modes[] = {"None", "Fixed", "Otsu", "Adaptive", "Local"};
  const int mode = static_cast<int>(state.range(0)), count = static_cast<int>(state.range(1));
  std::vector<RateSample> set;
  for (int i = 0; i < count; ++i)
    set.push_back(MakeRateSample(i % 2 ? kRateDatamatrix : kRateQR, kTilted, RateSeed(i % 2, kTilted, i)));
  // A limit the DataMatrix search does not reach on a loaded machine: the runs compare images, not time.
  Tool tool(Params{{"ThresholdMode", modes[mode]}, {"TimeOut", 2000}});
  double flatRead = 0, tiltedRead = 0, spikeChanged = 0;
  for (auto _ : state) {
    flatRead = tiltedRead = spikeChanged = 0;
    for (const RateSample& s : set) {
      flatRead += tool.Decode(s.flat) == s.text;
      const std::string tilted = tool.Decode(s.surface);
      tiltedRead += tilted == s.text;
    }
    for (const RateSample& s : set) spikeChanged += tool.Decode(s.unspiked) != tool.Decode(s.spiked);
  }
  state.SetLabel(modes[mode]);
  state.counters["codes"] = count;
  state.counters["flat"] = flatRead;
  state.counters["tilted"] = tiltedRead;
  state.counters["tilted_share"] = flatRead > 0 ? tiltedRead / flatRead : 1;
  state.counters["spike_changed"] = spikeChanged;
}
BENCHMARK(BM_TiltAndSpikes)->Apply([](benchmark::internal::Benchmark* b) {
  for (int mode = 0; mode < 5; ++mode) b->Args({mode, 40});
  b->Unit(benchmark::kSecond)->Iterations(1);
})->ArgNames({"mode", "n"});

// Blank and noisy plates without a code, varied in size, noise, tilt, spikes and dropouts: anything
// "Any" reads on them is an invented code.
void BM_BlankPlates(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  double invented = 0;
  Tool tool(Params{});
  for (auto _ : state) {
    invented = 0;
    for (int i = 0; i < count; ++i) invented += !tool.Decode(MakeBlankPlate(i)).empty();
  }
  state.counters["plates"] = count;
  state.counters["invented"] = invented;
}
BENCHMARK(BM_BlankPlates)->Unit(benchmark::kSecond)->Iterations(1)->Arg(100);

// One heights-to-grey conversion (Extremes, Levels, Percentiles) of a 780 x 780 engraved QR plate and
// of a raised QR label (seed 500 of that set), as the barcode tool converts a whole surface. The output is
// checked once before timing: a range, and the code's levels spread over more than a few greys.
void BM_HeightsToGreyTime(benchmark::State& state) {
  const auto range = static_cast<Nd::Vision::HeightGreyRange>(state.range(0));
  std::string text;
  const Tl::Object surface = state.range(1) == 0 ? MakeSample(kQR, 780).surface
                                                 : MakeLabelSample(kRateQR, kRaised, RateSeed(kRateQR, kRaised, 500), text);
  zArray2 heights = TvSurfaceMsg_PointsArray(surface.Get(), 0);
  const auto cols = static_cast<int>(TvSurfaceMsg_Width(surface.Get())), rows = static_cast<int>(TvSurfaceMsg_Length(surface.Get()));
  const auto* h = static_cast<const z16s*>(zArray2_Data(heights));
  std::vector<z8u> grey(static_cast<size_t>(rows) * cols), mask(grey.size());
  const auto convert = [&] { return Nd::Vision::HeightsToGrey(h, cols, rows, cols, grey.data(), mask.data(), cols, range); };
  const Nd::Vision::HeightGreyMap map = convert();
  std::vector<size_t> levels(256, 0);
  for (z8u g : grey) ++levels[g];
  if (map.empty || !(map.high > map.low) || std::count(levels.begin(), levels.end(), size_t{0}) > 256 - 16)
    state.SkipWithError("the conversion lost the code's grey range");
  for (auto _ : state) benchmark::DoNotOptimize(convert());
  state.SetLabel(std::string(state.range(1) == 0 ? "plate 780" : "raised label") + ", " +
                 (state.range(0) == 0 ? "Extremes" : state.range(0) == 1 ? "Levels" : "Percentiles"));
  state.counters["points_k"] = static_cast<double>(grey.size()) / 1e3;
}
BENCHMARK(BM_HeightsToGreyTime)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"range", "surface"})->Unit(benchmark::kMillisecond);


// The heights-to-grey table: read rates of the tool with its defaults (no region, no threshold, the
// DataMatrix search's 200 ms) on QR and DataMatrix codes, the shared cases' one factor varied at a time
// around a base case (modules of 4 points at 0.05 mm, 0.1 mm deep, 5 um noise, slight blur, level);
// spikes stand +16 and -15 mm in turn, and on large plates the code stands in the middle or a fifth of
// the plate's side from two of its edges, where the DataMatrix search reaches it late. Each cell reads three QR and
// three DataMatrix codes, raised (ReversePolarity on: the modules stand high, light) or engraved;
// CodeType names the code's type, so that a large plate costs one search. "mark_share_pct" is the dark
// modules' share measured on the first plate of the row.
struct GreySample {
  Tl::Object surface;
  std::string text;
  double darkShare = 0;
};

GreySample MakeGreySample(const GreyCases::Case& c, int i, bool engraved) {
  std::mt19937 rng(static_cast<uint32_t>(4242 + i));
  const bool qr = i % 2 == 0;
  GreySample s;
  s.text = RandomText(rng, qr ? kRateQR : kRateDatamatrix).substr(0, 12);
  CodeLayout l;
  l.grid = qr ? EncodeQR(s.text) : EncodeDataMatrix(s.text);
  constexpr double kPitch = 0.05;
  l.module = (c.smallMarks ? 3 : 4) * kPitch;
  const double codeSide = (l.grid.cols + 8) * l.module; // with a quiet zone of four modules each side
  const int side = static_cast<int>(std::ceil(codeSide * c.codePlate / kPitch));
  l.centreX = l.centreY = side * kPitch * c.at;
  l.angleDeg = 10 + 37 * i;
  SurfaceSpec spec;
  spec.cols = spec.rows = side;
  spec.scale = {kPitch, kPitch, 0.0005};
  spec.engraved = engraved;
  spec.depth = 0.1;
  spec.noise = 0.005;
  spec.blur = 0.5;
  spec.seed = static_cast<uint64_t>(17 + i);
  spec.dropouts = c.dropouts;
  spec.spikes = static_cast<int>(c.spikes * side * side);
  const double slope = std::tan(c.tiltDeg * 3.141592653589793 / 180), turn = 0.4 + 1.1 * i;
  spec.tiltX = slope * std::cos(turn);
  spec.tiltY = slope * std::sin(turn);
  // A base that keeps the whole tilted plate within the heights' counts.
  spec.baseHeight = 1.0 + (std::fabs(spec.tiltX) + std::fabs(spec.tiltY)) * side * kPitch;
  if (spec.baseHeight > 15.0) spec.scale.z = 0.001;
  s.surface = MakeCodeSurface(l, spec);
  size_t dark = 0;
  for (int r = 0; r < side; ++r)
    for (int col = 0; col < side; ++col) dark += Darkness(l, col * kPitch, r * kPitch, kPitch, kPitch, 1) > 0.5;
  s.darkShare = static_cast<double>(dark) / (static_cast<double>(side) * side);
  return s;
}

void BM_HeightsToGreyTable(benchmark::State& state) {
  const GreyCases::Case& c = GreyCases::kCases[state.range(0)];
  const bool engraved = state.range(1) != 0;
  constexpr int kCodes = 6;
  double read = 0, wrong = 0, share = 0, points = 0;
  for (auto _ : state) {
    read = wrong = 0;
    for (int i = 0; i < kCodes; ++i) {
      const GreySample s = MakeGreySample(c, i, engraved);
      if (i == 0) {
        share = s.darkShare;
        points = static_cast<double>(TvSurfaceMsg_Width(s.surface.Get())) * TvSurfaceMsg_Length(s.surface.Get());
      }
      Tool tool(Params{{"CodeType", i % 2 == 0 ? "QR Code" : "Datamatrix"}, {"ReversePolarity", !engraved}});
      const std::string text = tool.Decode(s.surface);
      read += text == s.text;
      wrong += !text.empty() && text != s.text;
    }
  }
  state.SetLabel(std::string(c.name) + (engraved ? ", engraved" : ", raised"));
  state.counters["read_rate"] = read / kCodes;
  state.counters["misread"] = wrong;
  state.counters["mark_share_pct"] = 100 * share;
  state.counters["points_m"] = points / 1e6;
}
BENCHMARK(BM_HeightsToGreyTable)->Apply([](benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < GreyCases::kCaseCount; ++i)
    if (GreyCases::kCases[i].codePlate > 0)
      for (int engraved : {0, 1}) b->Args({static_cast<int64_t>(i), engraved});
  b->Unit(benchmark::kSecond)->Iterations(1);
})->ArgNames({"case", "engraved"});

// A blank plate of side x side searched for a QR code with a TimeOut of 200 ms, which limits the QR
// tiles: the whole Execute ("seconds") is the preparation and the scans of the whole image, and the
// tiles at most the TimeOut more; the label says where the time ran out.
void BM_TimeOutBlankPlate(benchmark::State& state) {
  const Sample sample = MakeSample(kNone, static_cast<int>(state.range(0)));
  Tool tool(Params{{"CodeType", "QR Code"}, {"TimeOut", 200}});
  tool.DisableImages();
  const BenchSupport::LastLogLine said;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tool.Decode(sample.surface));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["seconds"] = seconds;
  state.SetLabel(said.Text());
}
BENCHMARK(BM_TimeOutBlankPlate)->Arg(4000)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The library's CSV table takes its columns from the first benchmark it reports, and stops the run at
// a later one that has a counter of its own ("All counters must be present in each run"); the
// benchmarks here count different things. This one keeps the runs and hands them over together at
// the end, so that the columns are every benchmark's counters (empty where one has none).
class WholeCsvReporter : public benchmark::BenchmarkReporter {
public:
  bool ReportContext(const Context& context) override {
    csv_->SetOutputStream(&GetOutputStream());
    csv_->SetErrorStream(&GetErrorStream());
    return csv_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }
  void Finalize() override {
    if (!runs_.empty()) csv_->ReportRuns(runs_);
    csv_->Finalize();
  }

private:
  static std::unique_ptr<benchmark::BenchmarkReporter> NewCsv() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // the library's own CSV format, still the one asked for
    return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
  }
  std::unique_ptr<benchmark::BenchmarkReporter> csv_ = NewCsv();
  std::vector<Run> runs_;
};

bool HasArgument(int argc, char** argv, const std::string& flag, bool prefix = false) {
  for (int i = 1; i < argc; ++i)
    if (prefix ? std::string(argv[i]).rfind(flag, 0) == 0 : flag == argv[i]) return true;
  return false;
}

} // namespace

namespace {

// --write-sets DIR [--sets REGEX] [--limit N] [--with-reads]: the sets' surfaces as files instead of a
// benchmark run; --with-reads records what the tool reads of each in this process.
int WriteSetsCommand(int argc, char** argv) {
  std::string dir, select = ".", limit = "-1";
  bool withReads = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--with-reads") {
      withReads = true;
      continue;
    }
    std::string* to = a == "--write-sets" ? &dir : a == "--sets" ? &select : a == "--limit" ? &limit : nullptr;
    if (!to || i + 1 == argc) {
      std::fprintf(stderr, "usage: %s --write-sets DIR [--sets REGEX] [--limit N] [--with-reads] (%s: %s)\n", argv[0],
                   to ? "a value is missing after" : "unknown option", a.c_str());
      return 2;
    }
    *to = argv[++i];
  }
  try {
    size_t used = 0;
    const int n = std::stoi(limit, &used);
    if (used != limit.size()) throw std::invalid_argument("--limit " + limit);
    // One tool per group, run over the group's surfaces in order, as the benchmark and a tlpryx step do.
    std::string toolOf;
    std::unique_ptr<Tool> tool;
    const InProcessRead read = [&](const Group& g, const Tl::Object& surface) {
      if (!tool || toolOf != g.Name()) {
        tool = std::make_unique<Tool>(g.params);
        toolOf = g.Name();
      }
      return tool->Decode(surface);
    };
    const int written = WriteSets(dir, std::regex(select), n, withReads ? read : InProcessRead{});
    if (written == 0) throw std::runtime_error("no group matches --sets " + select);
    std::printf("%d surfaces and manifest.json written to %s\n", written, dir.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}

} // namespace

int main(int argc, char** argv) {
  // The tool logs every decoded code; keep the benchmark's output to its table.
  Tl::Logging::SetLogSink([](const Tl::Logging::LogRecord&) { return zOK; });
  if (HasArgument(argc, argv, "--write-sets")) return WriteSetsCommand(argc, argv);
  const bool csvShown = HasArgument(argc, argv, "--benchmark_format=csv");
  const bool csvFile =
      HasArgument(argc, argv, "--benchmark_out_format=csv") && HasArgument(argc, argv, "--benchmark_out=", true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The library's own reporter for anything else (nullptr).
  std::unique_ptr<benchmark::BenchmarkReporter> shown, file;
  if (csvShown) shown = std::make_unique<WholeCsvReporter>();
  if (csvFile) file = std::make_unique<WholeCsvReporter>();
  benchmark::RunSpecifiedBenchmarks(shown.get(), file.get());
  benchmark::Shutdown();
  return 0;
}
