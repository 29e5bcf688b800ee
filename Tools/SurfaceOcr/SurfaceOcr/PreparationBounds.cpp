#include "PreparationBounds.h"

#include <algorithm>
#include <utility>
#include <Tl/Exception.h>

namespace Nd::Tools {

PreparationBounds::PreparationBounds(Clock::time_point end, std::string timeoutText)
    : bounded_(true), end_(end), timeoutText_(std::move(timeoutText)) {}

void PreparationBounds::Check(const char* origin, const char* stage) const {
  if (Passed()) TL_THROW_TEXT(zFAIL, origin, timeoutText_ + " while " + stage);
}

void PreparationBounds::SetImagePixels(uint64_t pixels) {
  if (!bounded_) return;
  pixels_ = std::max(pixels_, pixels);
  const uint64_t bound = pixels > UINT64_MAX / kPreparationBytesPerPixel ? UINT64_MAX : pixels * kPreparationBytesPerPixel;
  memoryBound_ = std::max(memoryBound_ == UINT64_MAX ? kMinPreparationBytes : memoryBound_, bound);
}

void PreparationBounds::Reserve(uint64_t bytes, const char* origin, const std::string& what) const {
  if (bytes <= memoryBound_) return;
  TL_THROW_TEXT(zERROR_MEMORY, origin,
                what + " would take " + std::to_string(bytes) + " bytes, more than the " +
                    std::to_string(memoryBound_) + " bytes the preparation may take for an image of " +
                    std::to_string(pixels_) + " pixels");
}

uint64_t PixBytes(uint64_t width, uint64_t height, uint32_t depth) {
  const uint64_t words = (width * depth + 31) / 32;
  return words * 4 * height;
}

} // namespace Nd::Tools
