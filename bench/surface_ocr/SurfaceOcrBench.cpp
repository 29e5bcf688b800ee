// The surface OCR tool on its workload: a 2000 x 400 point region holding one line of 12 raised
// characters on a tilted, noisy height map (0.04 mm pitch, 2 mm capitals).
//
// - Preparation/0/0 (Otsu), /1/0 (Local) over the whole surface, /0/1 (Otsu) over the same points as a
//   box of the flexible region: region image, binarisation and refinement (what the tool does before the
//   engine), timed alone.
// - Execute: the tool's whole Execute through a stub host, with "engine_alone_ms" (the engine reading the
//   best plain image of the same text: clean, binary, clipped and framed) measured in the same run and
//   "ratio_to_engine" = Execute / engine alone: the cost of everything that is not the engine.
// - Execute1000Runs: the resident size after 1,000 runs against after the first 50 ("rss_growth_kb").
// - LargePlane/0 (Otsu), /1 (Local, multiplier 1.0): one Execute over a 3000 x 12000 point level plane
//   with 2 um noise and one line of 2 mm text. Otsu reads the line; Local marks half the noise as text,
//   which the tool refuses before the engine's layout (once minutes long). The label shows the text or
//   the logged reason; "peak_rss_mb" is the process's peak resident size afterwards.
//
// The engine may spread its work over OpenMP threads; the program re-runs itself with
// OMP_THREAD_LIMIT=1 so that every figure is single-threaded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <iterator>
#include <random>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>
#include <benchmark/benchmark.h>
#include <benchsupport/LastLogLine.h>
#include <greycases/HeightsToGreyCases.h>
#include <ocrtext/TextSurface.h>
#include <tesseract/baseapi.h>
#include <pipe/RecordingHost.h>
#include <TlPipe/MessageInput.h>
#include <TlPipe/ToolOutputInfo.h>
#include <TlVision/TlVision.h>
#include <Tl/Logging.h>

#include "Binarization.h"
#include "ImageConversions.h"
#include "OcrResult.h"
#include "RegionImage.h"
#include "SurfaceOcr.h"

namespace {

constexpr const char* kText = "SN 4711-AX29";

OcrText::TextSurfaceSpec Workload() {
  OcrText::TextSurfaceSpec spec;
  spec.text = kText;
  spec.charHeight = 2.0;
  spec.width = 2000;
  spec.length = 400;
  spec.depth = 0.3;
  // A gentler slope than the samples': over 80 mm the default one would span nine times the text's depth.
  spec.tiltX = 0.005;
  spec.tiltY = -0.005;
  spec.seed = 11;
  return spec;
}

const OcrText::TextSurface& Surface() {
  static const OcrText::TextSurface surface = OcrText::RenderTextSurface(Workload());
  return surface;
}

// The text the last "Text" output held, and the user messages, of a host that keeps only the last text.
std::string LastText(const Pipe::Testing::RecordingHost& host) {
  const zObject msg = host.Last("Text");
  const char* text = msg ? TvStringMsg_Text(msg) : nullptr;
  return text ? text : "";
}

std::string UserMessages(const Pipe::Testing::RecordingHost& host) {
  std::string all;
  for (const auto& m : host.userMessages) all += m.text;
  return all;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_Preparation(benchmark::State& state) {
  const auto mode = static_cast<Nd::Tools::ThresholdMode>(state.range(0));
  const Tl::Object msg = OcrText::ToSurfaceMsg(Surface(), false);
  Nd::Tools::SurfaceOcrParams params;
  const bool box = state.range(1) != 0;
  params.regions.fullSurface = !box;
  if (box) { // the same points as a box of the flexible region, placed in world units
    const auto& s = Surface();
    auto& b = params.regions.Box(0);
    b.x = s.offset[0] + (s.width - 1) * s.scale[0] / 2;
    b.y = s.offset[1] + (s.length - 1) * s.scale[1] / 2;
    b.width = s.width * s.scale[0];
    b.length = s.length * s.scale[1];
  }
  params.thresholdMultiplier = 1.2;
  auto prepare = [&] {
    zPoint3d64f corner{}, label{};
    const Tl::Object image =
        Nd::Tools::ExtractRegionImage(msg.Get(), params.regions, Nd::Tools::OcrDataType::Heightmap, true, corner, label, nullptr);
    Nd::Tools::PixPtr grey = Nd::Tools::Array8uToPix(image.Get());
    Nd::Tools::PixPtr binary = Nd::Tools::Threshold(grey.get(), mode, params.halfWindowSize.Get(),
                                                    params.thresholdMultiplier.Get(), params.threshold.Get());
    Nd::Tools::RefineBinary(params.filters, 1, false, binary);
    return binary;
  };
  if (!prepare()) {
    state.SkipWithError("the preparation found no text");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(prepare());
  state.SetLabel(std::string(mode == Nd::Tools::ThresholdMode::Otsu ? "Otsu" : "Local") +
                (box ? ", box region" : ", whole surface"));
}
BENCHMARK(BM_Preparation)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// The engine alone on the best plain image of the text: the intensity image without noise, as binary.
double EngineAloneMs(std::string& text) {
  OcrText::TextSurfaceSpec spec = Workload();
  spec.noise = 0.0;
  spec.tiltX = spec.tiltY = 0.0;
  const OcrText::TextSurface clean = OcrText::RenderTextSurface(spec);
  Nd::Tools::PixPtr pix(pixCreate(static_cast<l_int32>(clean.width), static_cast<l_int32>(clean.length), 1));
  for (uint32_t r = 0; r < clean.length; ++r)
    for (uint32_t c = 0; c < clean.width; ++c)
      if (clean.intensities[static_cast<size_t>(r) * clean.width + c] > 128)
        pixSetPixel(pix.get(), static_cast<l_int32>(c), static_cast<l_int32>(r), 1);
  Nd::Tools::SurfaceOcrParams params;
  Nd::Tools::RefineBinary(params.filters, 1, false, pix);
  tesseract::TessBaseAPI engine;
  const std::string folder = Nd::Tools::ResolveTrainedDataFolder("bench");
  Nd::Tools::SetupTessApi(engine, Nd::Tools::PSM::SingleLine, Nd::Tools::LanguageMode::Alphanumeric, "", "", "",
                          folder);
  std::vector<double> runs;
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    engine.SetImage(pix.get());
    std::unique_ptr<char[]> read(engine.GetUTF8Text());
    runs.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    text = read ? read.get() : "";
    Nd::Tools::TrimTrailingLineFeeds(text.data());
    text.resize(std::strlen(text.c_str()));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

struct ToolRig {
  explicit ToolRig(const OcrText::TextSurface& surface = Surface(), const std::string& mode = "Local",
                   double multiplier = 1.2)
      : tool(std::make_shared<Nd::Tools::SurfaceOcr>()) {
    host.only = {"Text"}; // and only the last one held
    host.hold = 1;
    tool->Init(host);
    auto& root = tool->BeginUpdateParams("bench");
    root.FindPath("Regions/fullSurface")->SetVariant(true);
    root.FindPath("ThresholdMode")->SetVariant(mode);
    root.FindPath("ThresholdMultiplier")->SetVariant(multiplier);
    root.FindPath("EngineTimeout")->SetVariant(int64_t{Nd::Tools::SurfaceOcrParams::kMaxEngineTimeoutMs});
    tool->EndUpdateParams();
    tool->Start();
    inputs.push_back(TlPipe::Tools::MessageInput{"SurfaceInput", {OcrText::ToSurfaceMsg(surface, false)}});
  }
  ~ToolRig() { tool->Stop(); }
  void Run() { tool->ProcessInputSet(inputs.data(), inputs.size()); }
  Pipe::Testing::RecordingHost host;
  std::shared_ptr<Nd::Tools::SurfaceOcr> tool;
  std::vector<TlPipe::Tools::MessageInput> inputs;
};

void BM_Execute(benchmark::State& state) {
  ToolRig rig;
  rig.Run();
  if (LastText(rig.host) != kText) {
    state.SkipWithError(("read \"" + LastText(rig.host) + "\"" + UserMessages(rig.host)).c_str());
    return;
  }
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rig.Run();
    runs.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(runs.begin(), runs.end());
  std::string alone;
  const double engine = EngineAloneMs(alone);
  const double median = runs[runs.size() / 2];
  state.counters["median_ms"] = median;
  state.counters["engine_alone_ms"] = engine;
  state.counters["ratio_to_engine"] = median / engine;
  state.SetLabel(alone == kText ? "engine alone reads the same text" : "engine alone read \"" + alone + "\"");
}
BENCHMARK(BM_Execute)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Execute1000Runs(benchmark::State& state) {
  ToolRig rig;
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) rig.Run();
    const long before = ResidentKb();
    for (int i = 50; i < 1000; ++i) rig.Run();
    state.counters["rss_growth_kb"] = static_cast<double>(ResidentKb() - before);
  }
  if (LastText(rig.host) != kText) state.SkipWithError(("read \"" + LastText(rig.host) + "\"").c_str());
}
BENCHMARK(BM_Execute1000Runs)->Iterations(1)->Unit(benchmark::kSecond);

long PeakResidentKb() {
  long peak = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) break;
    std::fclose(f);
  }
  return peak;
}

void BM_LargePlane(benchmark::State& state) {
  OcrText::TextSurfaceSpec spec;
  spec.text = "LOT 42A7";
  spec.charHeight = 2.0;
  spec.width = 3000;
  spec.length = 12000;
  spec.tiltX = spec.tiltY = 0.0;
  spec.noise = 0.002;
  spec.depth = 0.3;
  const OcrText::TextSurface plane = OcrText::RenderTextSurface(spec);
  const bool local = state.range(0) != 0;
  ToolRig rig(plane, local ? "Local" : "Otsu", 1.0);
  std::string said;
  Tl::Logging::LogSink previous = Tl::Logging::SetLogSink([&said](const Tl::Logging::LogRecord& record) -> zStatus {
    said = record.text;
    return zOK;
  });
  for (auto _ : state) rig.Run();
  Tl::Logging::SetLogSink(std::move(previous));
  const std::string text = LastText(rig.host);
  state.counters["peak_rss_mb"] = static_cast<double>(PeakResidentKb()) / 1024.0;
  state.SetLabel(std::string(local ? "Local 1.0: " : "Otsu: ") + (text.empty() ? said : "read \"" + text + "\""));
}
BENCHMARK(BM_LargePlane)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// A side x side region with the EngineTimeout's default of 5 s: the reading ends near it whichever
// stage the time runs out in; the label says where, "seconds" how long the Execute took.
void BM_TimeOutLargeRegion(benchmark::State& state) {
  // A plate with seeded noise and an engraved bar: larger than the text renderer draws, and the time
  // runs out long before any text would be read.
  const auto side = static_cast<uint32_t>(state.range(0));
  OcrText::TextSurface plane;
  plane.width = plane.length = side;
  plane.scale = {0.01, 0.01, 0.001};
  plane.heights.resize(size_t{side} * side);
  uint32_t seed = 17;
  for (uint32_t r = 0; r < side; ++r)
    for (uint32_t c = 0; c < side; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const bool bar = r > side / 3 && r < side / 2 && c > side / 4 && c < side / 2;
      plane.heights[size_t{r} * side + c] = static_cast<int16_t>(1000 + (seed >> 29) - (bar ? 300 : 0));
    }
  ToolRig rig(plane, "Otsu", 1.0);
  auto& root = rig.tool->BeginUpdateParams("bench");
  root.FindPath("EngineTimeout")->SetVariant(int64_t{Nd::Tools::SurfaceOcrParams::kDefaultEngineTimeoutMs});
  rig.tool->EndUpdateParams();
  const BenchSupport::LastLogLine said;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rig.Run();
    seconds = Milliseconds(std::chrono::steady_clock::now() - start) / 1000.0;
  }
  state.counters["seconds"] = seconds;
  const std::string text = LastText(rig.host);
  state.SetLabel(text.empty() ? said.Text() : "read \"" + text + "\"");
}
BENCHMARK(BM_TimeOutLargeRegion)->Arg(16000)->Iterations(1)->Unit(benchmark::kSecond);


// The heights-to-grey table: read rates of the tool with its defaults (Otsu, the whole surface; raised
// text "Light on dark", engraved text not) on text in five fonts, the shared cases' one factor varied
// at a time around a base case (2 mm capitals at 0.04 mm pitch, 0.25 mm deep, 10 um noise, level);
// spikes stand 2 mm high. "mark_share_pct" is the share of ink points measured on the first surface of
// the row.
const char* const kGreyFonts[] = {"DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSansCondensed.ttf",
                                  "DejaVuSans.ttf", "DejaVuSerif-Bold.ttf"};
const char* const kGreyTexts[] = {"LOT 7Q3X-19", "SN 58204", "K4-PX77", "BATCH 31", "AB-6093"};

OcrText::TextSurface GreySurface(const GreyCases::Case& c, int font, bool engraved, double& inkShare) {
  OcrText::TextSurfaceSpec spec;
  spec.text = kGreyTexts[font];
  spec.font = std::string("/usr/share/fonts/truetype/dejavu/") + kGreyFonts[font];
  spec.charHeight = c.smallMarks ? 1.2 : 2.0;
  spec.depth = engraved ? -0.25 : 0.25;
  spec.margin = 0.3;
  spec.tiltX = spec.tiltY = 0.0;
  spec.seed = static_cast<uint64_t>(101 + font);
  spec.nullFraction = c.dropouts;
  const OcrText::TextSurface text = OcrText::RenderTextSurface(spec);
  if (c.textPlane > 1.0) {
    const double side = std::sqrt(c.textPlane);
    spec.width = static_cast<uint32_t>(text.width * side);
    spec.length = static_cast<uint32_t>(text.length * side);
  }
  // A tilt along a direction of its own for each font.
  const double slope = std::tan(c.tiltDeg * 3.141592653589793 / 180), turn = 0.7 + 1.3 * font;
  spec.tiltX = slope * std::cos(turn);
  spec.tiltY = slope * std::sin(turn);
  // Raised from a base that keeps every height of the tilted plane within the counts.
  const double w = std::max(spec.width, text.width) * spec.pitchX, l = std::max(spec.length, text.length) * spec.pitchY;
  spec.base = 1.0 + std::fabs(spec.tiltX) * w + std::fabs(spec.tiltY) * l;
  if (spec.base > 30.0) spec.zScale = 0.002;
  OcrText::TextSurface s = OcrText::RenderTextSurface(spec);
  // Ink points: where the plane without noise would stand out by more than half the depth.
  OcrText::TextSurfaceSpec clean = spec;
  clean.noise = 0;
  clean.tiltX = clean.tiltY = 0;
  clean.nullFraction = 0;
  const OcrText::TextSurface ink = OcrText::RenderTextSurface(clean);
  size_t marked = 0;
  const int16_t plane = static_cast<int16_t>(std::lround(clean.base / clean.zScale));
  const double half = std::fabs(clean.depth) / clean.zScale / 2;
  for (int16_t h : ink.heights) marked += std::fabs(h - plane) > half;
  inkShare = static_cast<double>(marked) / static_cast<double>(ink.heights.size());
  std::mt19937_64 rng(spec.seed * 7919);
  const size_t spikes = static_cast<size_t>(c.spikes * static_cast<double>(s.heights.size()));
  for (size_t i = 0; i < spikes; ++i) {
    int16_t& h = s.heights[rng() % s.heights.size()];
    if (h != -32768) h = static_cast<int16_t>(std::min(32767.0, h + 2.0 / spec.zScale));
  }
  return s;
}

void BM_HeightsToGreyTable(benchmark::State& state) {
  const GreyCases::Case& c = GreyCases::kCases[state.range(0)];
  const bool engraved = state.range(1) != 0;
  constexpr int kFonts = 5;
  double read = 0, wrong = 0, share = 0, points = 0;
  for (auto _ : state) {
    read = wrong = 0;
    for (int font = 0; font < kFonts; ++font) {
      double inkShare = 0;
      const OcrText::TextSurface surface = GreySurface(c, font, engraved, inkShare);
      if (font == 0) {
        share = inkShare;
        points = static_cast<double>(surface.heights.size());
      }
      auto tool = std::make_shared<Nd::Tools::SurfaceOcr>();
      Pipe::Testing::RecordingHost host;
      host.only = {"Text"};
      host.hold = 1;
      tool->Init(host);
      auto& root = tool->BeginUpdateParams("bench");
      root.FindPath("Regions/fullSurface")->SetVariant(true);
      root.FindPath("LightOnDark")->SetVariant(!engraved);
      root.FindPath("EngineTimeout")->SetVariant(int64_t{Nd::Tools::SurfaceOcrParams::kMaxEngineTimeoutMs});
      tool->EndUpdateParams();
      tool->Start();
      std::vector<TlPipe::Tools::MessageInput> inputs{
          TlPipe::Tools::MessageInput{"SurfaceInput", {OcrText::ToSurfaceMsg(surface, false)}}};
      tool->ProcessInputSet(inputs.data(), inputs.size());
      tool->Stop();
      const std::string text = LastText(host);
      read += text == kGreyTexts[font];
      wrong += !text.empty() && text != kGreyTexts[font];
    }
  }
  state.SetLabel(std::string(c.name) + (engraved ? ", engraved" : ", raised"));
  state.counters["read_rate"] = read / kFonts;
  state.counters["misread"] = wrong;
  state.counters["mark_share_pct"] = 100 * share;
  state.counters["points_m"] = points / 1e6;
}
BENCHMARK(BM_HeightsToGreyTable)->Apply([](benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < GreyCases::kCaseCount; ++i)
    if (GreyCases::kCases[i].textPlane > 0)
      for (int engraved : {0, 1}) b->Args({static_cast<int64_t>(i), engraved});
  b->Unit(benchmark::kSecond)->Iterations(1);
})->ArgNames({"case", "engraved"});

} // namespace

int main(int argc, char** argv) {
  // The OpenMP runtime reads its limit when it starts: set it, then start again.
  const char* limit = std::getenv("OMP_THREAD_LIMIT");
  if (limit == nullptr || std::strcmp(limit, "1") != 0) {
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("SurfaceOcrBench: cannot restart with OMP_THREAD_LIMIT=1");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
