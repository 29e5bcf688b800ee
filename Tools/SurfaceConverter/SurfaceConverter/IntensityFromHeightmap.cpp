#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <zApi/zType.h>

#include "SurfaceConverter.h"

namespace Nd::Tools {

namespace {

constexpr const char* kOrigin = "Nd::Tools::GenerateIntensityFromHeightmap";

bool UsableStep(double v) { return std::isfinite(v) && v != 0.0; }

// floor(v) as an index, or -1 when it lies outside the integer range (no source point there).
int64_t Cell(double v) {
  const double f = std::floor(v);
  if (!(f >= -1.0 && f < static_cast<double>(std::numeric_limits<int32_t>::max()))) return -1;
  return static_cast<int64_t>(f);
}

} // namespace

zArray2 GenerateIntensityFromHeightmap(zArray2 target, const zPoint3d64f& targetOffset, const zPoint3d64f& targetScale,
                                       zArray2 source, const zPoint3d64f& sourceOffset, const zPoint3d64f& sourceScale,
                                       zAlloc alloc) {
  if (zArray2_ItemType(target) != z16s_Type() || zArray2_ItemType(source) != z16s_Type())
    TL_THROW_TEXT(zERROR_UNSUPPORTED, kOrigin, "heights are not 16-bit counts");
  if (!UsableStep(sourceScale.x) || !UsableStep(sourceScale.y) || !std::isfinite(targetScale.x) ||
      !std::isfinite(targetScale.y) || !std::isfinite(targetOffset.x) || !std::isfinite(targetOffset.y) ||
      !std::isfinite(sourceOffset.x) || !std::isfinite(sourceOffset.y))
    TL_THROW_TEXT(zERROR_UNSUPPORTED, kOrigin, "a scale is zero or an offset or scale is not finite");

  const size_t L = zArray2_Rows(target), W = zArray2_Cols(target);
  const auto Ls = static_cast<int64_t>(zArray2_Rows(source)), Ws = static_cast<int64_t>(zArray2_Cols(source));
  const double stepX = targetScale.x / sourceScale.x, stepY = targetScale.y / sourceScale.y;
  const double startX = (targetOffset.x - sourceOffset.x) / sourceScale.x;
  const double startY = (targetOffset.y - sourceOffset.y) / sourceScale.y;

  Tl::Object resampled;
  TL_CHECK(zArray2_Construct(resampled.Out(), z64f_Type(), L, W, alloc), kOrigin);
  auto* R = static_cast<double*>(zArray2_Data(resampled.Get()));
  const auto* S = static_cast<const int16_t*>(zArray2_Data(source));
  const auto* T = static_cast<const int16_t*>(zArray2_Data(target));

  double fy = startY;
  for (size_t i = 0; i < L; ++i, fy += stepY) {
    const int64_t r = Cell(fy);
    double fx = startX;
    for (size_t j = 0; j < W; ++j, fx += stepX) {
      double& out = R[i * W + j];
      out = -DBL_MAX;
      const int64_t c = Cell(fx);
      if (c < 0 || c + 1 >= Ws || r < 0 || r + 1 >= Ls) continue;
      const int16_t* row0 = S + r * Ws;
      const int16_t* row1 = row0 + Ws;
      const int16_t a = row0[c], b = row0[c + 1], d = row1[c], e = row1[c + 1];
      if (a == z16S_NULL || b == z16S_NULL || d == z16S_NULL || e == z16S_NULL) continue;
      const double dx = fx - static_cast<double>(c), dy = fy - static_cast<double>(r);
      out = (a * (1 - dx) + b * dx) * (1 - dy) + (d * (1 - dx) + e * dx) * dy;
    }
  }

  double low = DBL_MAX, high = -DBL_MAX;
  const size_t n = L * W;
  for (size_t k = 0; k < n; ++k) {
    if (R[k] == -DBL_MAX) continue;
    low = std::min(low, R[k]);
    high = std::max(high, R[k]);
  }
  Tl::Object result;
  TL_CHECK(zArray2_Construct(result.Out(), z8u_Type(), L, W, alloc), kOrigin);
  auto* I = static_cast<uint8_t*>(zArray2_Data(result.Get()));
  // A flat source has no spread to stretch: every point is 0 rather than the NaN of 0 / 0.
  const double range = high - low;
  for (size_t k = 0; k < n; ++k) {
    if (T[k] == z16S_NULL || R[k] == -DBL_MAX || !(range > 0.0)) {
      I[k] = 0;
      continue;
    }
    const double v = std::trunc((R[k] - low) / range * 255.0);
    I[k] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  return result.Release();
}

} // namespace Nd::Tools
