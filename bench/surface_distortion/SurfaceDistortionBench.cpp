// The distortion tool's Execute on one thread, driven as the host drives it, on 2048 x 2048 height maps
// of a checkerboard (0.1 mm pitch) seen through a known quadratic distortion:
// - resampling: a model is first aligned on the board, then each run restores the board onto the ideal
//   grid (bilinear samples of the heights and intensities through the inverse model per output point);
// - alignment: the corner search over every pixel, the corners' placement on the board, the polynomial
//   fit, and the point cloud the tool sends in that mode. The placement looks for each neighbour among
//   all corners, so its time grows with the square of the corners: the field size is an argument.
// Each workload is checked once before it is timed: a fast wrong answer fails. The label names the
// engine's working mode during the resampling runs: while the engine answers the mode as not editable,
// it stays in alignment and aligns again on every surface before resampling it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <benchmark/benchmark.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>

#include "DistortionFixtures.h"

namespace {

using namespace DistortionTesting;

constexpr int kSide = 2048;
constexpr double kPitch = 0.1, kHeight = 12.5;

// Measured -> true: the tool test's distortion scaled to a board five times as wide, so the fields
// stretch by as much at its edges (up to about 4 mm of bending there).
const Warp kWarp = [](double u, double v) {
  return std::make_pair(u + 0.0003 * u * u - 0.0002 * u * v + 0.01 * v, v + 0.0004 * v * v + 0.00016 * u * u - 0.01 * u);
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

struct Rig {
  explicit Rig(double fieldMm)
      : spacing(fieldMm), board(CheckerboardSurface(kSide, kSide, kPitch, fieldMm, kHeight, kWarp)),
        h({{"polynOrder", 2}, {"enableProcessing", true}}) {
    if (board.Get() == nullptr) Fail("no board");
    if (ZykGlobalParams_SetCheckerBoardSpacing(ZykElement_GlobalParams(h.Element()), fieldMm, 1) != zOK)
      Fail("spacing refused");
  }
  void Run() {
    if (!h.Run(zObject_Share(board.Get()))) Fail("the tool did not run");
    // A host holds only each output's latest message.
    h.runner->ReleaseEarlierInputSets();
  }
  void CheckAligned() {
    Run();
    auto& p = h.tool->ProbeParams();
    // The corners are found to a small part of a field; a misplaced corner would cost half a field.
    if (!p.calibrated.Get() || !(p.uncertainty.Get() < spacing / 32) || p.checkBoardWidth.Get() < 180.0 ||
        std::abs(p.radius.Get() - kHeight) > 0.01) {
      std::fprintf(stderr, "calibrated %d, deviation %f, radius %f\n", p.calibrated.Get() ? 1 : 0, p.uncertainty.Get(),
                   p.radius.Get());
      Fail("alignment failed");
    }
  }
  // As the tool's test does: stop, switch to resampling a height map at the input's pitch, start again.
  void SwitchToResampling() {
    h.runner->Stop();
    h.Set({{"enableProcessing", false}});
    h.Set({{"workingMode", 0}, {"outputSurface", 0}, {"scaleX", kPitch}, {"scaleY", kPitch}});
    h.Set({{"enableProcessing", true}});
  }
  // The restored board's colours match the ideal board's inside the aligned area, a pitch away from the
  // fields' edges (the inverse of a quadratic is only nearly quadratic: near the rim it is off by a fraction
  // of a pitch).
  void CheckResampled() {
    Run();
    const SurfaceImage out = ReadSurface(h.Last("Surface"));
    if (out.intensity.empty()) Fail("no resampled surface");
    size_t checked = 0, wrong = 0;
    for (int r = 0; r < out.rows; r += 3)
      for (int c = 0; c < out.columns; c += 3) {
        const size_t i = static_cast<size_t>(r) * static_cast<size_t>(out.columns) + static_cast<size_t>(c);
        if (std::isnan(out.z[i])) continue;
        const double x = out.x0 + c * out.pitchX, y = out.y0 + r * out.pitchY;
        const double ex = std::abs(x / spacing - std::round(x / spacing)) * spacing;
        const double ey = std::abs(y / spacing - std::round(y / spacing)) * spacing;
        if (ex < kPitch || ey < kPitch || std::abs(x) > 85.0 || std::abs(y) > 85.0) continue;
        ++checked;
        if (std::abs(out.z[i] - kHeight) > 0.01 || (out.intensity[i] > 130 ? 1 : 0) != CheckerColour(x, y, spacing)) ++wrong;
      }
    if (checked < 100000 || wrong != 0) {
      std::fprintf(stderr, "checked %zu, wrong %zu\n", checked, wrong);
      Fail("wrong resampling");
    }
  }
  double spacing;
  Tl::Object board;
  Harness h;
};

// Built and checked once, kept over repetitions: a repetition then costs only its timed runs.
Rig& ResamplingRig() {
  static const std::unique_ptr<Rig> rig = [] {
    auto r = std::make_unique<Rig>(2.0);
    r->CheckAligned();
    r->SwitchToResampling();
    r->CheckResampled();
    return r;
  }();
  return *rig;
}

Rig& AlignmentRig(int spacing) {
  static std::map<int, std::unique_ptr<Rig>> rigs;
  std::unique_ptr<Rig>& rig = rigs[spacing];
  if (!rig) {
    rig = std::make_unique<Rig>(static_cast<double>(spacing));
    rig->CheckAligned();
  }
  return *rig;
}

void BM_DistortionResample(benchmark::State& state) {
  Rig& rig = ResamplingRig();
  const int mode = ZykGlobalParams_WorkingMode(ZykElement_GlobalParams(rig.h.Element()));
  state.SetLabel(mode == 0 ? "engine resampling" : "engine in alignment");
  for (auto _ : state) rig.Run();
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DistortionResample)->Unit(benchmark::kMillisecond);

void BM_DistortionAlign(benchmark::State& state) {
  Rig& rig = AlignmentRig(static_cast<int>(state.range(0)));
  for (auto _ : state) rig.Run();
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DistortionAlign)->ArgName("spacing_mm")->Arg(8)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
