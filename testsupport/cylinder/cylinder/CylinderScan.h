// Height maps of a cylinder target lying along the sensors' Y, as profile sensors see it from above:
// each sensor takes a run of rows, in which the cylinder's axis lies where that sensor's placement puts
// it. Heights are exact (the upper side of the tilted cylinder) plus seeded normal noise.
#pragma once
#include <cstdint>
#include <vector>
#include <zApi/zObject.h>

namespace CylinderScan {

// The axis in one sensor's coordinates: x = axisX + slopeX y, z = axisZ + slopeZ y (y the row's
// position in the whole surface), and how many rows that sensor takes.
struct SensorView {
  double axisX = 0, axisZ = 0;
  double slopeX = 0, slopeZ = 0;
  int rows = 0;
};

struct Scan {
  double radius = 10.0;
  int columns = 200;
  double pitchX = 0.1, pitchY = 0.1; // the surface is centred on x = 0 and starts at y = 0
  double zScale = 0.001;
  double noise = 0.0;   // standard deviation, mm
  double seenWidth = 0.8; // points further from the axis than this share of the radius are not seen
  uint64_t seed = 1;
  std::vector<SensorView> sensors; // rows in this order
};

// A new uniform surface message (z16s heights, no intensity); null when the platform refuses one.
zObject CylinderSurface(const Scan& scan);

// The height of the cylinder's upper side above (x, y) for one sensor's axis; false where the line of
// sight misses it.
bool UpperSide(const SensorView& view, double radius, double x, double y, double& z);

} // namespace CylinderScan
