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

PixPtr Local(PIX* grey, int32_t halfWindowSize, double multiplier, const PreparationBounds* bounds) {
  if (!(multiplier > 0.0))
    TL_THROW_TEXT(zERROR_PARAMETER, kThresholdOrigin, "the local threshold needs a multiplier above 0");
  const int32_t w = pixGetWidth(grey), h = pixGetHeight(grey);
  // Images under 3 pixels leave no window: at most the pixel alone, and a mean needs 2 x 2 of them.
  const int32_t hw = std::max(0, std::min({halfWindowSize, (w - 1) / 2 - 1, (h - 1) / 2 - 1}));
  if (bounds != nullptr) {
    // The grey image, the mean image, the binary one and the window's running sums.
    const uint64_t bytes = PixBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(h), 8) * 2 +
                           PixBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(h), 1) +
                           static_cast<uint64_t>(w) * 24;
    bounds->Reserve(bytes, kThresholdOrigin, "the local threshold");
  }
  PixPtr mean = BlockconvGrayMasked(grey, hw, hw, false, bounds);
  if (!mean) TL_THROW_TEXT(zFAIL, kThresholdOrigin, "no local mean for an image under 2 x 2 pixels");
  const float factor = 1.0f / static_cast<float>(multiplier);
  if (pixMultConstantGray(mean.get(), factor) != 0) TL_THROW(zFAIL, kThresholdOrigin);
  return PixPtr(pixVarThresholdToBinary(grey, mean.get()));
}

} // namespace

PixPtr Threshold(PIX* grey, ThresholdMode mode, int32_t halfWindowSize, double multiplier, int32_t threshold,
                 const PreparationBounds* bounds) {
  if (grey == nullptr || pixGetDepth(grey) != 8) TL_THROW(zERROR_PARAMETER, kThresholdOrigin);
  PixPtr binary;
  switch (mode) {
  case ThresholdMode::Otsu:
    binary = Otsu(grey);
    break;
  case ThresholdMode::Local:
    binary = Local(grey, halfWindowSize, multiplier, bounds);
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

PixPtr BlockconvGrayMasked(PIX* grey, int32_t halfWidth, int32_t halfHeight, bool hasBorder,
                           const PreparationBounds* bounds) {
  if (grey == nullptr || pixGetDepth(grey) != 8 || halfWidth < 0 || halfHeight < 0) return nullptr;
  const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
  // The framed image: without a border of its own, the image inside a frame of null pixels.
  const int64_t fx = hasBorder ? 0 : int64_t{halfWidth} + 1, fy = hasBorder ? 0 : int64_t{halfHeight} + 1;
  const int64_t fw = w + 2 * fx, fh = h + 2 * fy;
  const int64_t ow = fw - 2 * int64_t{halfWidth} - 2, oh = fh - 2 * int64_t{halfHeight} - 2;
  if (ow < 2 || oh < 2) return nullptr;

  // The window of output pixel (i, j) covers framed rows i + 1 .. i + dy and columns j + 1 .. j + dx,
  // that is image rows i + 1 - fy .. i + dy - fy and columns j + 1 - fx .. j + dx - fx; the frame adds
  // nothing. The window slides down the image: per column, the sums and counts of the valid pixels of
  // its rows; along a row, their running totals. Memory in proportion to a row, not to the image.
  const int64_t dx = 2 * int64_t{halfWidth} + 1, dy = 2 * int64_t{halfHeight} + 1;
  const auto columns = static_cast<size_t>(w);
  std::vector<uint32_t> columnSum(columns, 0), columnCount(columns, 0);
  std::vector<uint64_t> sumBefore(columns + 1, 0), countBefore(columns + 1, 0);
  const l_int32 wpl = pixGetWpl(grey);
  const l_uint32* data = pixGetData(grey);
  const auto addRow = [&](int64_t r, bool add) {
    if (r < 0 || r >= h) return;
    const l_uint32* line = data + static_cast<size_t>(r) * static_cast<size_t>(wpl);
    for (size_t c = 0; c < columns; ++c) {
      const l_uint32 v = GET_DATA_BYTE(line, static_cast<l_int32>(c));
      if (v == 255) continue;
      if (add) {
        columnSum[c] += v;
        ++columnCount[c];
      } else {
        columnSum[c] -= v;
        --columnCount[c];
      }
    }
  };

  PixPtr out(pixCreate(static_cast<l_int32>(ow), static_cast<l_int32>(oh), 8));
  if (!out) return nullptr;
  const l_int32 owpl = pixGetWpl(out.get());
  l_uint32* o = pixGetData(out.get());
  for (int64_t r = 1 - fy; r <= dy - fy; ++r) addRow(r, true);
  for (int64_t i = 0; i < oh; ++i) {
    if (i > 0) {
      addRow(i - fy, false);     // the row that left the window
      addRow(i + dy - fy, true); // the row that entered it
    }
    if (bounds != nullptr && i % 256 == 0) bounds->Check(kThresholdOrigin, "the local threshold averaged the image");
    for (size_t c = 0; c < columns; ++c) {
      sumBefore[c + 1] = sumBefore[c] + columnSum[c];
      countBefore[c + 1] = countBefore[c] + columnCount[c];
    }
    l_uint32* line = o + static_cast<size_t>(i) * static_cast<size_t>(owpl);
    for (int64_t j = 0; j < ow; ++j) {
      const auto left = static_cast<size_t>(std::clamp<int64_t>(j + 1 - fx, 0, w));
      const auto right = static_cast<size_t>(std::clamp<int64_t>(j + dx - fx + 1, 0, w));
      const uint64_t sum = sumBefore[right] - sumBefore[left];
      const uint64_t n = countBefore[right] - countBefore[left];
      l_uint32 value = 0;
      if (n != 0) {
        const auto reciprocal = static_cast<float>(1.0 / static_cast<double>(n));
        value = static_cast<l_uint32>(static_cast<float>(sum) * reciprocal);
      }
      SET_DATA_BYTE(line, static_cast<l_int32>(j), value & 0xFF);
    }
  }
  return out;
}

} // namespace Nd::Tools
