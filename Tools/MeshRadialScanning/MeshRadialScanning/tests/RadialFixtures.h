// Fixtures of the radial scanning tool's tests: the tool class with its state in reach, driven by the
// host harness, and meshes of known shape.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zApi/zObject.h>

#include "MeshRadialScanning.h"
#include <host/ToolHarness.h>

namespace RadialTesting {

class ProbeRadial : public Nd::Tools::MeshRadialScanningPlugin {
public:
  ToolParams& ProbeParams() { return parameters; }
  int State() const { return state; }
  bool DynamicOutput() const { return dynamicOutput; }
  void ReadEngine() { GetParamAttrs(); }
  void Refresh() { UpdateParamAttrs(); }
};

using HostTesting::Settings;

struct Harness : HostTesting::ToolHarness<ProbeRadial> {
  explicit Harness(const Settings& settings = {}) : ToolHarness(settings, "Mesh") {}
};

// A closed cylinder about Z: `segments` around, `rings` along [z0, z0 + height], with its end caps.
zObject CylinderMesh(double radius, double z0, double height, int segments, int rings);
// The number of triangles CylinderMesh makes.
size_t CylinderTriangles(int segments, int rings);

// Settings of frame 0 (sensor 0): `profiles` profiles from R 0 to `turn` degrees.
Settings OneFrame(int profiles, double turn);

// A height map in mm; NaN where nothing was seen.
struct SurfaceImage {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, pitchX = 0, pitchY = 0;
  std::vector<double> z;
};
SurfaceImage ReadSurface(zObject surfaceMessage);

} // namespace RadialTesting
