// Fixtures of the simulator's tests: the tool class with its state in reach, driven by the host
// harness, and the height maps it sends read back into millimetres.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zApi/zObject.h>

#include "SurfaceSimulator.h"
#include <host/ToolHarness.h>

namespace SimulatorTesting {

class ProbeSimulator : public Nd::Tools::SurfaceSimulatorPlugin {
public:
  ToolParams& ProbeParams() { return parameters; }
  int State() const { return state; }
  void ReadEngine() { GetParamAttrs(); }
};

using HostTesting::Settings;

// A probe inside the host harness, initialised, with processing on and a 400 x 400 grid of 0.1 mm.
struct Harness : HostTesting::ToolHarness<ProbeSimulator> {
  explicit Harness(const Settings& settings = {}) : ToolHarness(settings) {}
};

// A height map in mm: NaN where the sensor saw nothing.
struct HeightMap {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, pitchX = 0, pitchY = 0;
  std::vector<double> z;
  double At(int row, int column) const { return z[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)]; }
  double X(int column) const { return x0 + column * pitchX; }
  double Y(int row) const { return y0 + row * pitchY; }

  // Measures of what was seen: highest point, seen area, volume under the seen surface (down to z = 0).
  double Peak() const;
  double Footprint() const;
  double Volume() const;
  // Mean X and Y of the seen points, and their extent (max - min) in X and Y.
  double CentreX() const;
  double ExtentX() const;
  double ExtentY() const;
};

HeightMap ReadHeightMap(zObject surfaceMessage);

// The settings of the standard scan: processing on, a height map out (the plain surface output).
Settings HeightMapScan();

} // namespace SimulatorTesting
