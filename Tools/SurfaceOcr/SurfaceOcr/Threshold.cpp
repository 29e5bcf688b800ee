#include <algorithm>
#include <cstdint>
#include <vector>
#include <Tl/Exception.h>

#include "Binarization.h"

namespace Nd::Tools {

namespace {

constexpr const char* kThresholdOrigin = "Nd::Tools::Threshold";

PixPtr Otsu(PIX* grey) {
  NumaPtr histogram(pixGetGrayHistogram(grey, 1));
  if (!histogram) TL_THROW(zFAIL, kThresholdOrigin);
  numaSetValue(histogram.get(), 255, 0.0f);
  l_float32 valid = 0;
  numaGetSum(histogram.get(), &valid);
  if (valid <= 0) {
    // Only null pixels: there is no text, and no distribution to split.
    return PixPtr(pixCreate(pixGetWidth(grey), pixGetHeight(grey), 1));
  }
  l_int32 split = 0;
  if (numaSplitDistribution(histogram.get(), 0.0f, &split, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
    TL_THROW(zFAIL, kThresholdOrigin);
  return PixPtr(pixThresholdToBinary(grey, split));
}

PixPtr Local(PIX* grey, int32_t halfWindowSize, double multiplier) {
  if (!(multiplier > 0.0))
    TL_THROW_TEXT(zERROR_PARAMETER, kThresholdOrigin, "the local threshold needs a multiplier above 0");
  const int32_t w = pixGetWidth(grey), h = pixGetHeight(grey);
  // Images under 3 pixels leave no window: at most the pixel alone, and a mean needs 2 x 2 of them.
  const int32_t hw = std::max(0, std::min({halfWindowSize, (w - 1) / 2 - 1, (h - 1) / 2 - 1}));
  PixPtr mean = BlockconvGrayMasked(grey, hw, hw, false);
  if (!mean) TL_THROW_TEXT(zFAIL, kThresholdOrigin, "no local mean for an image under 2 x 2 pixels");
  const float factor = 1.0f / static_cast<float>(multiplier);
  if (pixMultConstantGray(mean.get(), factor) != 0) TL_THROW(zFAIL, kThresholdOrigin);
  return PixPtr(pixVarThresholdToBinary(grey, mean.get()));
}

} // namespace

PixPtr Threshold(PIX* grey, ThresholdMode mode, int32_t halfWindowSize, double multiplier, int32_t threshold) {
  if (grey == nullptr || pixGetDepth(grey) != 8) TL_THROW(zERROR_PARAMETER, kThresholdOrigin);
  PixPtr binary;
  switch (mode) {
  case ThresholdMode::Otsu:
    binary = Otsu(grey);
    break;
  case ThresholdMode::Local:
    binary = Local(grey, halfWindowSize, multiplier);
    break;
  case ThresholdMode::Fixed:
    binary.reset(pixThresholdToBinary(grey, 255 - std::clamp(threshold, 0, 255)));
    break;
  default:
    TL_THROW(zERROR_UNSUPPORTED, kThresholdOrigin);
  }
  if (!binary) TL_THROW(zFAIL, kThresholdOrigin);
  return binary;
}

PixPtr BlockconvGrayMasked(PIX* grey, int32_t halfWidth, int32_t halfHeight, bool hasBorder) {
  if (grey == nullptr || pixGetDepth(grey) != 8 || halfWidth < 0 || halfHeight < 0) return nullptr;
  const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
  // The framed image: without a border of its own, the image inside a frame of null pixels.
  const int64_t fx = hasBorder ? 0 : int64_t{halfWidth} + 1, fy = hasBorder ? 0 : int64_t{halfHeight} + 1;
  const int64_t fw = w + 2 * fx, fh = h + 2 * fy;
  const int64_t ow = fw - 2 * int64_t{halfWidth} - 2, oh = fh - 2 * int64_t{halfHeight} - 2;
  if (ow < 2 || oh < 2) return nullptr;

  // Integral images of the framed values (nulls as 0) and of the valid-pixel counts, with a leading row
  // and column of zeros: entry (a, b) holds the framed rows below a and columns below b. Sums wrap
  // modulo 2^32 like the images they stand for; a window's difference is exact all the same.
  const auto stride = static_cast<size_t>(fw + 1);
  std::vector<l_uint32> sums(stride * static_cast<size_t>(fh + 1), 0), counts(sums.size(), 0);
  const l_int32 wpl = pixGetWpl(grey);
  const l_uint32* data = pixGetData(grey);
  for (int64_t a = 0; a < fh; ++a) {
    const int64_t r = a - fy;
    const l_uint32* line = (r >= 0 && r < h) ? data + static_cast<size_t>(r) * static_cast<size_t>(wpl) : nullptr;
    l_uint32 rowSum = 0, rowCount = 0;
    const size_t above = static_cast<size_t>(a) * stride, here = above + stride;
    for (int64_t b = 0; b < fw; ++b) {
      const int64_t c = b - fx;
      if (line != nullptr && c >= 0 && c < w) {
        const l_uint32 v = GET_DATA_BYTE(line, static_cast<l_int32>(c));
        if (v != 255) {
          rowSum += v;
          ++rowCount;
        }
      }
      sums[here + static_cast<size_t>(b) + 1] = sums[above + static_cast<size_t>(b) + 1] + rowSum;
      counts[here + static_cast<size_t>(b) + 1] = counts[above + static_cast<size_t>(b) + 1] + rowCount;
    }
  }

  PixPtr out(pixCreate(static_cast<l_int32>(ow), static_cast<l_int32>(oh), 8));
  if (!out) return nullptr;
  const l_int32 owpl = pixGetWpl(out.get());
  l_uint32* o = pixGetData(out.get());
  const size_t dx = 2 * static_cast<size_t>(halfWidth) + 1, dy = 2 * static_cast<size_t>(halfHeight) + 1;
  for (size_t i = 0; i < static_cast<size_t>(oh); ++i) {
    // The window centred on output pixel (i, j) covers framed rows i + 1 .. i + dy, columns j + 1 .. j + dx.
    const size_t top = (i + 1) * stride, bottom = (i + 1 + dy) * stride;
    l_uint32* line = o + i * static_cast<size_t>(owpl);
    for (size_t j = 0; j < static_cast<size_t>(ow); ++j) {
      const size_t left = j + 1, right = j + 1 + dx;
      const l_uint32 sum = sums[bottom + right] - sums[bottom + left] - sums[top + right] + sums[top + left];
      const l_uint32 n = counts[bottom + right] - counts[bottom + left] - counts[top + right] + counts[top + left];
      l_uint32 value = 0;
      if (n != 0) {
        const auto reciprocal = static_cast<float>(1.0 / n);
        value = static_cast<l_uint32>(static_cast<float>(sum) * reciprocal);
      }
      SET_DATA_BYTE(line, static_cast<l_int32>(j), value & 0xFF);
    }
  }
  return out;
}

} // namespace Nd::Tools
