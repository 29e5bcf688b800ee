/*
 * Reads the simulator's surface message back into a height map in millimetres and measures what
 * the sensor saw. The 16-bit heights are scaled with the message's offset and scale, and null
 * heights become NaN. Each measure skips NaN cells, so it covers only the seen points.
 * HeightMapScan gives the settings of the standard height-map scan.
 */
#include "SimulatorFixtures.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

namespace SimulatorTesting {

HeightMap ReadHeightMap(zObject msg) {
  HeightMap map;
  // A message that is not a surface gives an empty map: Peak is minus infinity, Footprint, Volume
  // and the extents are 0, and CentreX is NaN.
  if (!TvSurfaceMsg_Is(msg)) return map;
  map.columns = static_cast<int>(TvSurfaceMsg_Width(msg));
  map.rows = static_cast<int>(TvSurfaceMsg_Length(msg));
  const zPoint3d64f offset = TvSurfaceMsg_Offset(msg), scale = TvSurfaceMsg_Scale(msg);
  map.x0 = offset.x;
  map.y0 = offset.y;
  map.pitchX = scale.x;
  map.pitchY = scale.y;
  // Only plane 0 is read, row by row, columns times rows values.
  const auto* heights = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
  map.z.resize(static_cast<size_t>(map.columns) * static_cast<size_t>(map.rows));
  for (size_t i = 0; i < map.z.size(); ++i)
    map.z[i] = heights[i] == z16S_NULL ? std::numeric_limits<double>::quiet_NaN() : offset.z + heights[i] * scale.z;
  return map;
}

double HeightMap::Peak() const {
  // Stays minus infinity when no cell was seen.
  double peak = -std::numeric_limits<double>::infinity();
  for (double v : z)
    if (!std::isnan(v)) peak = std::max(peak, v);
  return peak;
}

double HeightMap::Footprint() const {
  // Seen cells times the area of one cell: 100 cells at a 0.1 by 0.1 pitch give 1 mm².
  return static_cast<double>(std::count_if(z.begin(), z.end(), [](double v) { return !std::isnan(v); })) * pitchX * pitchY;
}

double HeightMap::Volume() const {
  double sum = 0;
  for (double v : z)
    if (!std::isnan(v)) sum += v;
  // Heights below 0 subtract from the volume.
  return sum * pitchX * pitchY;
}

double HeightMap::CentreX() const {
  double sum = 0;
  size_t n = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (!std::isnan(At(r, c))) {
        sum += X(c);
        ++n;
      }
  // NaN when no cell was seen, rather than dividing by zero.
  return n == 0 ? std::numeric_limits<double>::quiet_NaN() : sum / static_cast<double>(n);
}

double HeightMap::ExtentX() const {
  int lo = columns, hi = -1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (!std::isnan(At(r, c))) lo = std::min(lo, c), hi = std::max(hi, c);
  // Measured between cell positions: columns 10 to 19 at a 0.1 pitch give 0.9, and a single seen
  // column gives 0.
  return hi < lo ? 0.0 : (hi - lo) * pitchX;
}

double HeightMap::ExtentY() const {
  int lo = rows, hi = -1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (!std::isnan(At(r, c))) lo = std::min(lo, r), hi = std::max(hi, r);
  return hi < lo ? 0.0 : (hi - lo) * pitchY;
}

// A 400 by 400 grid at a 0.1 pitch. Output mode 5 with arrayed surfaces off makes
// UpdateElementParams switch on the surface transform instead of the arrayed height map.
Settings HeightMapScan() {
  return {{"simulator/output/inputSizeX", 400}, {"simulator/output/inputSizeY", 400},
          {"simulator/output/inputPixelPitch", 0.1}, {"simulator/output/inputStepY", 0.1},
          {"useArrayedSurface", false}, {"outputMode", 5}, {"enableProcessing", true}};
}

} // namespace SimulatorTesting
