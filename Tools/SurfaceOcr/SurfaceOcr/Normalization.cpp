#include "Normalization.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace Nd::Tools {

namespace {

constexpr const char* kResizeOrigin = "Nd::Tools::ResizeArray8";

z8u Blend(z8u a, z8u b, double f) {
  if (a == kNullGrey || b == kNullGrey) return kNullGrey;
  return static_cast<z8u>(static_cast<int>(a * (1.0 - f) + b * f + 0.5));
}

} // namespace

Tl::Object NormalizeHeightmap(zArray2 heights, z16s lowest, z16s highest, zAlloc alloc) {
  static constexpr const char* origin = "Nd::Tools::NormalizeHeightmap";
  if (heights == nullptr || zArray2_ItemType(heights) != z16s_Type()) TL_THROW(zERROR_PARAMETER, origin);
  const zSize rows = zArray2_Rows(heights);
  const zSize cols = zArray2_Cols(heights);
  Tl::Object out;
  TL_CHECK(zArray2_Construct(out.Out(), z8u_Type(), rows, cols, alloc), origin);
  if (rows == 0 || cols == 0) return out;
  auto* grey = static_cast<z8u*>(zArray2_Data(out.Get()));
  if (lowest == std::numeric_limits<z16s>::max()) {
    // No height at all: nothing here is data, so nothing may turn into text.
    std::memset(grey, kNullGrey, rows * cols);
    return out;
  }
  int32_t low = lowest;
  if (low == highest) --low;
  const auto range = static_cast<float>(highest - low);
  const auto* h = static_cast<const z16s*>(zArray2_Data(heights));
  for (zSize i = 0; i < rows * cols; ++i) {
    if (h[i] == z16S_NULL) {
      grey[i] = kNullGrey;
    } else {
      const float v = 254.0f * static_cast<float>(h[i] - low) / range;
      grey[i] = static_cast<z8u>(std::clamp(static_cast<int32_t>(v), 0, 254));
    }
  }
  return out;
}

Tl::Object ResizeArray8(zArray2 image, double factor, zPoint3d64f& scale, zAlloc alloc) {
  if (image == nullptr || zArray2_ItemType(image) != z8u_Type()) TL_THROW(zERROR_PARAMETER, kResizeOrigin);
  if (!(scale.x > 0.0) || !(scale.y > 0.0) || !std::isfinite(scale.x) || !std::isfinite(scale.y))
    TL_THROW_TEXT(zERROR_PARAMETER, kResizeOrigin, "the surface's pitch is not a positive number");
  const zSize w = zArray2_Cols(image);
  const zSize h = zArray2_Rows(image);
  const double oldX = scale.x, oldY = scale.y;

  double pitch = std::min(oldX, oldY);
  if (factor > 0.0) pitch /= factor;
  scale.x = scale.y = pitch;
  const double ratioX = pitch / oldX;
  const double ratioY = pitch / oldY;
  const double wideW = static_cast<double>(w) / ratioX;
  const double wideH = static_cast<double>(h) / ratioY;
  // Both passes' images, refused before anything is allocated: the road holds several copies of them.
  const double bytes = std::floor(wideW) * std::max(std::floor(wideH), static_cast<double>(h));
  if (!(bytes <= static_cast<double>(kMaxResampledBytes)))
    TL_THROW_TEXT(zERROR_MEMORY, kResizeOrigin,
                  "the resampled image would take more than the " + std::to_string(kMaxResampledBytes) +
                      " bytes allowed; a smaller ScaleFactor or region fits");
  const auto newW = static_cast<zSize>(static_cast<uint64_t>(wideW));
  const auto newH = static_cast<zSize>(static_cast<uint64_t>(wideH));

  Tl::Object across;
  TL_CHECK(zArray2_Construct(across.Out(), z8u_Type(), h, newW, alloc), kResizeOrigin);
  for (zSize r = 0; r < h; ++r) {
    const auto* in = static_cast<const z8u*>(zArray2_Row(image, r));
    auto* out = static_cast<z8u*>(zArray2_Row(across.Get(), r));
    double t = 0.0;
    for (zSize c = 0; c < newW; ++c, t += ratioX) {
      const auto p = static_cast<zSize>(t);
      if (p >= w) TL_THROW(zFAIL, kResizeOrigin);
      out[c] = p + 1 < w ? Blend(in[p], in[p + 1], t - static_cast<double>(p)) : kNullGrey;
    }
  }

  Tl::Object result;
  TL_CHECK(zArray2_Construct(result.Out(), z8u_Type(), newH, newW, alloc), kResizeOrigin);
  double t = 0.0;
  for (zSize r = 0; r < newH; ++r, t += ratioY) {
    const auto p = static_cast<zSize>(t);
    if (p >= h) TL_THROW(zFAIL, kResizeOrigin);
    auto* out = static_cast<z8u*>(zArray2_Row(result.Get(), r));
    const auto* a = static_cast<const z8u*>(zArray2_Row(across.Get(), p));
    if (p + 1 >= h) {
      if (newW) std::memcpy(out, a, newW);
      continue;
    }
    const auto* b = static_cast<const z8u*>(zArray2_Row(across.Get(), p + 1));
    const double f = t - static_cast<double>(p);
    for (zSize c = 0; c < newW; ++c) out[c] = Blend(a[c], b[c], f);
  }
  return result;
}

} // namespace Nd::Tools
