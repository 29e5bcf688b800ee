// The simulator's Execute on one thread: a 2048 x 2048 height map of a sphere of 20 224 triangles
// (the scan dominates), and a 64 x 64 map (the push of every parameter into the engine dominates).
// Each workload is checked once before it is timed: a fast wrong answer fails.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <benchmark/benchmark.h>
#include <TlPipe/IToolHost.h>
#include <TlPipe/ToolOutputInfo.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

#include "SurfaceSimulator.h"

namespace {

class BenchTool : public Nd::Tools::SurfaceSimulatorPlugin {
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

struct Rig {
  explicit Rig(int size) : tool(std::make_shared<BenchTool>()) {
    tool->Init(host);
    tool->BeginUpdateParams("bench");
    auto& p = tool->Params();
    p.body.calibIndex = 3;
    p.body.sphere.radius = 15.0;
    p.simulator.output.inputSizeX = size;
    p.simulator.output.inputSizeY = size;
    // The sphere fills the middle of the map whatever its size.
    p.simulator.output.inputPixelPitch = 40.0 / size;
    p.simulator.output.inputStepY = 40.0 / size;
    p.useArrayedSurface = false;
    p.outputMode = Nd::Tools::SurfaceSimulatorPlugin::HeightmapActive;
    p.enableProcessing = true;
    tool->EndUpdateParams();
    tool->Start();
  }
  ~Rig() { tool->Stop(); }
  void Execute() { tool->ProcessInputSet(nullptr, 0); }

  // The map has the asked size and the sphere's top (30 mm) is in it.
  void Check(int size) {
    Execute();
    zObject msg = host.last.Get();
    const bool sized = TvSurfaceMsg_Width(msg) == static_cast<zSize>(size) && TvSurfaceMsg_Length(msg) == static_cast<zSize>(size);
    const auto* z = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
    int peak = -32768;
    for (zSize i = 0; sized && i < static_cast<zSize>(size) * static_cast<zSize>(size); ++i) peak = std::max<int>(peak, z[i]);
    const double top = peak * TvSurfaceMsg_Scale(msg).z;
    if (!sized || top < 29.9 || top > 30.05) {
      std::fprintf(stderr, "simulator bench: wrong surface (size %d, top %.3f mm)\n", size, top);
      std::abort();
    }
  }

  StubHost host;
  std::shared_ptr<BenchTool> tool;
};

void BM_SimulatorExecute(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Rig rig(size);
  rig.Check(size);
  for (auto _ : state) rig.Execute();
  state.counters["points"] = static_cast<double>(size) * size;
}

} // namespace

BENCHMARK(BM_SimulatorExecute)->Arg(2048)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
