// Data formats of pipeline inputs and outputs.
#pragma once
#include <cstdint>

namespace TlPipe {

enum class PipeDataType : int32_t {
  None = 0,
  Measurement = 1,
  Profile = 12,        // uniform profile
  RawProfile = 13,     // raw profile (points with x and z counts)
  UniformSurface = 14, // height map with optional intensities
  PointCloud = 15,     // raw (point cloud) surface
  Mesh = 16,
  String = 20,
  Image = 30,
  Graphic = 70, // tool rendering
};

} // namespace TlPipe
