#include <algorithm>
#include <cstdint>
#include <Tl/Exception.h>

#include "Binarization.h"

namespace Nd::Tools {

namespace {

constexpr const char* kOrigin = "Nd::Tools::Threshold";

PixPtr Otsu(PIX* grey) {
  NumaPtr histogram(pixGetGrayHistogram(grey, 1));
  if (!histogram) TL_THROW(zFAIL, kOrigin);
  numaSetValue(histogram.get(), 255, 0.0f);
  l_float32 valid = 0;
  numaGetSum(histogram.get(), &valid);
  if (valid <= 0) {
    // Only null pixels: there is no text, and no distribution to split.
    return PixPtr(pixCreate(pixGetWidth(grey), pixGetHeight(grey), 1));
  }
  l_int32 split = 0;
  if (numaSplitDistribution(histogram.get(), 0.0f, &split, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
    TL_THROW(zFAIL, kOrigin);
  return PixPtr(pixThresholdToBinary(grey, split));
}

PixPtr Local(PIX* grey, int32_t halfWindowSize, double multiplier) {
  if (!(multiplier > 0.0))
    TL_THROW_TEXT(zERROR_PARAMETER, kOrigin, "the local threshold needs a multiplier above 0");
  const int32_t w = pixGetWidth(grey), h = pixGetHeight(grey);
  // Images under 3 pixels leave no window: at most the pixel alone, and a mean needs 2 x 2 of them.
  const int32_t hw = std::max(0, std::min({halfWindowSize, (w - 1) / 2 - 1, (h - 1) / 2 - 1}));
  PixPtr mean = BlockconvGrayMasked(grey, hw, hw, false);
  if (!mean) TL_THROW_TEXT(zFAIL, kOrigin, "no local mean for an image under 2 x 2 pixels");
  const float factor = 1.0f / static_cast<float>(multiplier);
  if (pixMultConstantGray(mean.get(), factor) != 0) TL_THROW(zFAIL, kOrigin);
  return PixPtr(pixVarThresholdToBinary(grey, mean.get()));
}

} // namespace

PixPtr Threshold(PIX* grey, ThresholdMode mode, int32_t halfWindowSize, double multiplier, int32_t threshold) {
  if (grey == nullptr || pixGetDepth(grey) != 8) TL_THROW(zERROR_PARAMETER, kOrigin);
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
    TL_THROW(zERROR_UNSUPPORTED, kOrigin);
  }
  if (!binary) TL_THROW(zFAIL, kOrigin);
  return binary;
}

PixPtr BlockconvGrayMasked(PIX* grey, int32_t halfWidth, int32_t halfHeight, bool hasBorder) {
  if (grey == nullptr || pixGetDepth(grey) != 8 || halfWidth < 0 || halfHeight < 0) return nullptr;
  PixPtr framed(hasBorder ? pixClone(grey)
                          : pixAddBorderGeneral(grey, halfWidth + 1, halfWidth + 1, halfHeight + 1, halfHeight + 1, 255));
  if (!framed) return nullptr;
  const l_int32 fw = pixGetWidth(framed.get()), fh = pixGetHeight(framed.get());
  const l_int32 ow = fw - 2 * halfWidth - 2, oh = fh - 2 * halfHeight - 2;
  if (ow < 2 || oh < 2) return nullptr;

  PixPtr valid(pixThresholdToBinary(framed.get(), 255));
  if (!valid) return nullptr;
  PixPtr counts(pixBlockconvAccum(valid.get()));
  if (!counts) return nullptr;

  l_uint8** lines = pixSetupByteProcessing(framed.get(), nullptr, nullptr);
  if (lines == nullptr) return nullptr;
  for (l_int32 r = 0; r < fh; ++r)
    std::replace(lines[r], lines[r] + fw, l_uint8{255}, l_uint8{0});
  pixCleanupByteProcessing(framed.get(), lines);
  PixPtr sums(pixBlockconvAccum(framed.get()));
  if (!sums) return nullptr;

  PixPtr out(pixCreate(ow, oh, pixGetDepth(grey)));
  if (!out) return nullptr;
  const l_int32 swpl = pixGetWpl(sums.get()), nwpl = pixGetWpl(counts.get()), owpl = pixGetWpl(out.get());
  const l_uint32* s = pixGetData(sums.get());
  const l_uint32* n = pixGetData(counts.get());
  l_uint32* o = pixGetData(out.get());
  const l_int32 dx = 2 * halfWidth + 1, dy = 2 * halfHeight + 1;
  for (l_int32 i = 0; i < oh; ++i) {
    const l_uint32* s0 = s + static_cast<size_t>(i) * swpl;
    const l_uint32* s1 = s + static_cast<size_t>(i + dy) * swpl;
    const l_uint32* n0 = n + static_cast<size_t>(i) * nwpl;
    const l_uint32* n1 = n + static_cast<size_t>(i + dy) * nwpl;
    l_uint32* line = o + static_cast<size_t>(i) * owpl;
    for (l_int32 j = 0; j < ow; ++j) {
      const l_uint32 sum = s1[j + dx] - s1[j] - s0[j + dx] + s0[j];
      const l_uint32 count = n1[j + dx] - n1[j] - n0[j + dx] + n0[j];
      l_uint32 value = 0;
      if (count != 0) {
        const auto reciprocal = static_cast<float>(1.0 / count);
        value = static_cast<l_uint32>(static_cast<float>(sum) * reciprocal);
      }
      SET_DATA_BYTE(line, j, value & 0xFF);
    }
  }
  return out;
}

} // namespace Nd::Tools
