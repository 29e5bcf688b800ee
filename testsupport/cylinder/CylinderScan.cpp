/*
 * Builds a z16s height surface of a cylinder's upper side. Rows are handed to the sensors in
 * order, and each row's heights come from UpperSide with that sensor's axis, plus optional seeded
 * noise. Points outside the seen band or off the cylinder stay null. UpperSide solves the
 * distance-to-axis equation for the height above one (x, y).
 */
#include "cylinder/CylinderScan.h"
#include <cmath>
#include <random>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace CylinderScan {

bool UpperSide(const SensorView& v, double radius, double x, double y, double& z) {
  // Distance from the axis: dx^2 + dz^2 - (b dx + d dz)^2 / s = r^2, a quadratic in dz.
  const double b = v.slopeX, d = v.slopeZ, s = 1 + b * b + d * d;
  const double dx = x - v.axisX - b * y;
  const double qa = 1 - d * d / s, qb = -2 * b * d * dx / s, qc = dx * dx * (1 - b * b / s) - radius * radius;
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0 || qa <= 0) return false;
  z = v.axisZ + d * y + (-qb + std::sqrt(disc)) / (2 * qa);
  return true;
}

zObject CylinderSurface(const Scan& scan) {
  int rows = 0;
  for (const SensorView& v : scan.sensors) rows += v.rows;
  zObject msg = nullptr;
  if (TvSurfaceMsg_Construct(&msg, z16s_Type(), static_cast<zSize>(scan.columns), static_cast<zSize>(rows), false,
                             nullptr) != zOK)
    return nullptr;
  auto* heights = static_cast<z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
  // Centres the columns on x = 0: 200 columns at 0.1 give x0 = -9.95.
  const double x0 = -(scan.columns - 1) * scan.pitchX / 2;
  std::mt19937_64 random(scan.seed);
  // The spread is set to 1 when noise is off because the distribution needs a positive value. In
  // that case it is never drawn.
  std::normal_distribution<double> noise(0.0, scan.noise > 0 ? scan.noise : 1.0);
  int row = 0;
  for (const SensorView& v : scan.sensors)
    for (int k = 0; k < v.rows; ++k, ++row) {
      const double y = row * scan.pitchY;
      for (int c = 0; c < scan.columns; ++c) {
        const double x = x0 + c * scan.pitchX;
        z16s& out = heights[static_cast<size_t>(row) * static_cast<size_t>(scan.columns) + static_cast<size_t>(c)];
        // Every point starts null and stays null when out of view, missed, or out of z16s range.
        out = z16S_NULL;
        double z = 0;
        if (std::abs(x - v.axisX - v.slopeX * y) > scan.seenWidth * scan.radius || !UpperSide(v, scan.radius, x, y, z))
          continue;
        if (scan.noise > 0) z += noise(random);
        const double steps = std::round(z / scan.zScale);
        // Heights beyond ±32767 steps stay null rather than being clamped.
        if (std::abs(steps) <= 32767) out = static_cast<z16s>(steps);
      }
    }
  TvSurfaceMsg_SetOffset(msg, zPoint3d64f{x0, 0.0, 0.0});
  TvSurfaceMsg_SetScale(msg, zPoint3d64f{scan.pitchX, scan.pitchY, scan.zScale});
  return msg;
}

} // namespace CylinderScan
