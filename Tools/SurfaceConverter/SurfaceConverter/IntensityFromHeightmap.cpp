#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>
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

  const auto* S = static_cast<const int16_t*>(zArray2_Data(source));
  const auto* T = static_cast<const int16_t*>(zArray2_Data(target));

  // The column positions are the same in every row: worked out once, by the same running sum.
  std::vector<int64_t> columns(W);
  std::vector<double> fractions(W);
  double fx = startX;
  for (size_t j = 0; j < W; ++j, fx += stepX) {
    const int64_t c = Cell(fx);
    columns[j] = c >= 0 && c + 1 < Ws ? c : -1;
    fractions[j] = fx - static_cast<double>(c);
  }
  // Bilinear resampling of one target row into `out` (no value: -DBL_MAX). Run twice, for the range
  // and then for the intensities: cheaper than keeping a resampled copy of the whole surface.
  auto resampleRow = [&](double fy, double* out) {
    const int64_t r = Cell(fy);
    if (r < 0 || r + 1 >= Ls) {
      std::fill(out, out + W, -DBL_MAX);
      return;
    }
    const double dy = fy - static_cast<double>(r);
    const int16_t* row0 = S + r * Ws;
    const int16_t* row1 = row0 + Ws;
    for (size_t j = 0; j < W; ++j) {
      const int64_t c = columns[j];
      out[j] = -DBL_MAX;
      if (c < 0) continue;
      const int16_t a = row0[c], b = row0[c + 1], d = row1[c], e = row1[c + 1];
      if (a == z16S_NULL || b == z16S_NULL || d == z16S_NULL || e == z16S_NULL) continue;
      const double dx = fractions[j];
      out[j] = (a * (1 - dx) + b * dx) * (1 - dy) + (d * (1 - dx) + e * dx) * dy;
    }
  };

  std::vector<double> row(W);
  double low = DBL_MAX, high = -DBL_MAX;
  double fy = startY;
  for (size_t i = 0; i < L; ++i, fy += stepY) {
    resampleRow(fy, row.data());
    for (double v : row) {
      if (v == -DBL_MAX) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  Tl::Object result;
  TL_CHECK(zArray2_Construct(result.Out(), z8u_Type(), L, W, alloc), kOrigin);
  auto* I = static_cast<uint8_t*>(zArray2_Data(result.Get()));
  // A flat source has no spread to stretch: every point is 0 rather than the NaN of 0 / 0.
  const double range = high - low;
  if (!(range > 0.0)) {
    std::fill(I, I + L * W, uint8_t{0});
    return result.Release();
  }
  fy = startY;
  for (size_t i = 0; i < L; ++i, fy += stepY) {
    resampleRow(fy, row.data());
    const int16_t* t = T + i * W;
    uint8_t* out = I + i * W;
    for (size_t j = 0; j < W; ++j) {
      const double v = (row[j] - low) / range * 255.0; // truncated toward zero by the conversion
      out[j] = t[j] == z16S_NULL || row[j] == -DBL_MAX ? 0 : static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return result.Release();
}

} // namespace Nd::Tools
