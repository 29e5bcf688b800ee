// The radial scanning tool's Execute on one thread: a closed cylinder of about 100 000 triangles (and a
// quarter and four times that) scanned into 3600 profiles of 1000 points, sent as a height map.
// The cost of a profile is the triangles its plane cuts and the tree's nodes around them, so the time
// should grow with the points and only slowly with the triangles. The workload is checked once before
// it is timed: a fast wrong answer fails.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <benchmark/benchmark.h>
#include <TlPipe/IToolHost.h>
#include <TlPipe/MessageInput.h>
#include <TlPipe/ToolOutputInfo.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

#include "MeshRadialScanning.h"

namespace {

constexpr double kRadius = 20.0, kHeight = 40.0;
constexpr int kProfiles = 3600, kPoints = 1000;

class BenchTool : public Nd::Tools::MeshRadialScanningPlugin {
public:
  ToolParams& Params() { return parameters; }
};

// Keeps only the last message.
class StubHost : public TlPipe::Tools::IToolHost {
public:
  void OnToolOutput(TlPipe::Tools::ITool&, const TlPipe::Tools::ToolOutputInfo&, Tl::Object message) override {
    last = std::move(message);
  }
  void OnToolSync(TlPipe::Tools::ITool&) override {}
  void OnToolInterfaceChanged(TlPipe::Tools::ITool&) override {}
  void OnUserMessage(TlPipe::Tools::ITool&, uint64_t, const std::string&) override {}
  zAlloc ToolAllocator(TlPipe::Tools::ITool&) override { return nullptr; }
  Tl::Object last;
};

// A closed cylinder about Z, 2 * segments * (rings + 1) triangles.
Tl::Object Cylinder(int segments, int rings) {
  const auto s = static_cast<size_t>(segments), r = static_cast<size_t>(rings);
  zObject msg = nullptr;
  if (TvMeshMsg_Construct(&msg, s * (r + 1) + 2, s * (2 * r + 2), nullptr) != zOK) std::abort();
  zPoint3d32f* v = TvMeshMsg_Vertices(msg);
  z32u* idx = TvMeshMsg_Indices(msg);
  for (size_t k = 0; k <= r; ++k)
    for (size_t j = 0; j < s; ++j) {
      const double a = 2 * 3.14159265358979323846 * static_cast<double>(j) / static_cast<double>(s);
      v[k * s + j] = zPoint3d32f{static_cast<float>(kRadius * std::cos(a)), static_cast<float>(kRadius * std::sin(a)),
                                 static_cast<float>(kHeight * static_cast<double>(k) / static_cast<double>(r))};
    }
  const auto bottom = static_cast<z32u>(s * (r + 1)), top = bottom + 1;
  v[bottom] = zPoint3d32f{0, 0, 0};
  v[top] = zPoint3d32f{0, 0, static_cast<float>(kHeight)};
  size_t n = 0;
  auto tri = [&](size_t a, size_t b, size_t c) {
    idx[n++] = static_cast<z32u>(a);
    idx[n++] = static_cast<z32u>(b);
    idx[n++] = static_cast<z32u>(c);
  };
  for (size_t k = 0; k < r; ++k)
    for (size_t j = 0; j < s; ++j) {
      const size_t a = k * s + j, b = k * s + (j + 1) % s;
      tri(a, b, b + s);
      tri(a, b + s, a + s);
    }
  for (size_t j = 0; j < s; ++j) {
    tri(bottom, (j + 1) % s, j);
    tri(top, r * s + j, r * s + (j + 1) % s);
  }
  return Tl::Object(msg);
}

struct Rig {
  Rig(int segments, int rings) : tool(std::make_shared<BenchTool>()), mesh(Cylinder(segments, rings)) {
    tool->Init(host);
    const double pitch = ZykSensorConfig_SensorXResolution(ZykElement_SensorConfig(tool->GetElement()), 0);
    tool->BeginUpdateParams("bench");
    auto& p = tool->Params();
    p.frames.frameCount = 1;
    p.frames.frames[0].profileCount = kProfiles;
    p.frames.frames[0].rZEnd = 360.0;
    p.frames.frames[0].sensorIndex = 1;
    // kPoints points along the axis, from 5 mm up.
    p.sensors.sensors[0].inputStream.xStart = 5.0;
    p.sensors.sensors[0].inputStream.xWidth = (kPoints - 1) * pitch;
    p.outputMode = Nd::Tools::MeshRadialScanningPlugin::Heightmap;
    tool->EndUpdateParams();
    // Processing on stops the refresh, so the output kind goes first.
    tool->BeginUpdateParams("bench");
    p.enableProcessing = true;
    tool->EndUpdateParams();
    tool->Start();
  }
  ~Rig() { tool->Stop(); }
  void Execute() {
    TlPipe::Tools::MessageInput input{"Mesh", {mesh}};
    tool->ProcessInputSet(&input, 1);
  }

  // The map is 1000 x 3600 and every point lies on the cylinder.
  void Check() {
    Execute();
    zObject msg = host.last.Get();
    const bool sized = msg != nullptr && TvSurfaceMsg_Is(msg) && TvSurfaceMsg_Width(msg) == static_cast<zSize>(kPoints) &&
                       TvSurfaceMsg_Length(msg) == static_cast<zSize>(kProfiles);
    double worst = sized ? 0.0 : 1e9;
    for (zSize i = 0; sized && i < static_cast<zSize>(kPoints) * kProfiles; ++i) {
      const z16s z = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)))[i];
      worst = std::max(worst, z == z16S_NULL ? 1e9 : std::abs(z * TvSurfaceMsg_Scale(msg).z - kRadius));
    }
    if (worst > 0.01) {
      std::fprintf(stderr, "radial scanning bench: wrong surface (%zu x %zu, worst error %.4f mm)\n",
                   msg != nullptr ? static_cast<size_t>(TvSurfaceMsg_Width(msg)) : 0u,
                   msg != nullptr ? static_cast<size_t>(TvSurfaceMsg_Length(msg)) : 0u, worst);
      std::abort();
    }
  }

  StubHost host;
  std::shared_ptr<BenchTool> tool;
  Tl::Object mesh;
};

void BM_RadialScanExecute(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0)), rings = static_cast<int>(state.range(1));
  Rig rig(segments, rings);
  rig.Check();
  for (auto _ : state) rig.Execute();
  state.counters["triangles"] = 2.0 * segments * (rings + 1);
  state.counters["points"] = static_cast<double>(kProfiles) * kPoints;
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(kProfiles) * kPoints, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// 25 000, 100 000 and 400 000 triangles.
BENCHMARK(BM_RadialScanExecute)->Args({250, 49})->Args({500, 99})->Args({1000, 199})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
