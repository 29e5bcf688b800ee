// Fixtures of the distortion tool's tests: the tool class with its state in reach, driven by the host
// harness, and checkerboard height maps seen through a known distortion.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zApi/zObject.h>

#include "SurfaceDistortionResample.h"
#include <host/ToolHarness.h>

namespace DistortionTesting {

class ProbeDistortion : public Nd::Tools::DistortionCorr2dPlugin {
public:
  ToolParams& ProbeParams() { return parameters; }
  int State() const { return state; }
  bool DynamicOutput() const { return dynamicOutput; }
  void ReadEngine() { GetParamAttrs(); }
};

using HostTesting::Settings;

struct Harness : HostTesting::ToolHarness<ProbeDistortion> {
  explicit Harness(const Settings& settings = {}) : ToolHarness(settings, "Surface") {}
};

// Where a sensor sees the true point (x, y): measured -> true positions of a known distortion.
using Warp = std::function<std::pair<double, double>(double u, double v)>;

// A height map of `columns` x `rows` at `pitch` mm centred on 0, flat at `height` mm, whose intensities
// show a checkerboard of `spacing` mm (corners on multiples of it) seen through `warp`, each pixel the
// mean over its area (4 x 4 samples; exact when `warp` is empty, the board undistorted).
zObject CheckerboardSurface(int columns, int rows, double pitch, double spacing, double height, const Warp& warp);

// A height map in mm with its intensities; NaN where nothing was seen.
struct SurfaceImage {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, pitchX = 0, pitchY = 0;
  std::vector<double> z;
  std::vector<int> intensity;
};
SurfaceImage ReadSurface(zObject surfaceMessage);

// The colour of the ideal checkerboard at (x, y): 0 dark, 1 bright.
int CheckerColour(double x, double y, double spacing);

} // namespace DistortionTesting
