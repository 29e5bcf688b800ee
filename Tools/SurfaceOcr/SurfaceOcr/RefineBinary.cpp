#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <Tl/Exception.h>

#include "Binarization.h"

namespace Nd::Tools {

namespace {

constexpr const char* kOrigin = "Nd::Tools::RefineBinary";

uint64_t ImageBytes(PIX* pix) {
  return PixBytes(static_cast<uint64_t>(pixGetWidth(pix)), static_cast<uint64_t>(pixGetHeight(pix)),
                  static_cast<uint32_t>(pixGetDepth(pix)));
}

PixPtr Morphology(PIX* pix, FilterType type, l_int32 kx, l_int32 ky) {
  switch (type) {
  case FilterType::Closing:
    return PixPtr(pixCloseBrickDwa(nullptr, pix, kx, ky));
  case FilterType::Opening:
    return PixPtr(pixOpenBrickDwa(nullptr, pix, kx, ky));
  case FilterType::Erosion:
    return PixPtr(pixErodeBrickDwa(nullptr, pix, kx, ky));
  default:
    return PixPtr(pixDilateBrickDwa(nullptr, pix, kx, ky));
  }
}

// Clears every 8-connected component whose measure (read on the image as it is when the component
// comes up) lies outside [min, max].
template <class Measure>
void RemoveComponents(PIX* pix, int32_t min, int32_t max, const PreparationBounds* bounds, Measure measure) {
  if (bounds != nullptr) {
    // Each component is held as an image of its own: counted first, which takes a copy of the image.
    l_int32 count = 0;
    bounds->Reserve(2 * ImageBytes(pix), kOrigin, "counting the binary image's components");
    if (pixCountConnComp(pix, 8, &count) != 0) TL_THROW(zFAIL, kOrigin);
    bounds->Reserve(2 * ImageBytes(pix) + static_cast<uint64_t>(count) * kBytesPerComponent, kOrigin,
                    "filtering the binary image's " + std::to_string(count) + " connected components");
    bounds->Check(kOrigin, "the binary image's components were counted");
  }
  PIXA* rawPixa = nullptr;
  BoxaPtr boxes(pixConnComp(pix, &rawPixa, 8));
  PixaPtr components(rawPixa);
  if (!boxes || !components) TL_THROW(zFAIL, kOrigin);
  const l_int32 n = pixaGetCount(components.get());
  for (l_int32 i = 0; i < n; ++i) {
    if (bounds != nullptr && i % 4096 == 0) bounds->Check(kOrigin, "the filters went through the components");
    BoxPtr box(pixaGetBox(components.get(), i, L_COPY));
    PixPtr mask(pixaGetPix(components.get(), i, L_CLONE));
    if (!box || !mask) TL_THROW(zFAIL, kOrigin);
    const int64_t size = measure(pix, box.get());
    if (size >= min && size <= max) continue;
    l_int32 x = 0, y = 0;
    boxGetGeometry(box.get(), &x, &y, nullptr, nullptr);
    if (pixPaintThroughMask(pix, mask.get(), x, y, 0) != 0) TL_THROW(zFAIL, kOrigin);
  }
}

void ApplyFilter(const FilterParams& filter, PixPtr& pix, const PreparationBounds* bounds) {
  const FilterType type = filter.filterType.Get();
  switch (type) {
  case FilterType::Closing:
  case FilterType::Opening:
  case FilterType::Erosion:
  case FilterType::Dilation: {
    // The image, its result and the framed copies the operation works on.
    if (bounds != nullptr) bounds->Reserve(4 * ImageBytes(pix.get()), kOrigin, "a morphological filter");
    PixPtr out = Morphology(pix.get(), type, filter.kernelSizeX.Get(), filter.kernelSizeY.Get());
    if (!out) TL_THROW(zFAIL, kOrigin);
    pix = std::move(out);
    return;
  }
  case FilterType::WidthRange:
    RemoveComponents(pix.get(), filter.minWidth.Get(), filter.maxWidth.Get(), bounds, [](PIX*, BOX* box) {
      l_int32 w = 0;
      boxGetGeometry(box, nullptr, nullptr, &w, nullptr);
      return int64_t{w};
    });
    return;
  case FilterType::HeightRange:
    RemoveComponents(pix.get(), filter.minHeight.Get(), filter.maxHeight.Get(), bounds, [](PIX*, BOX* box) {
      l_int32 h = 0;
      boxGetGeometry(box, nullptr, nullptr, nullptr, &h);
      return int64_t{h};
    });
    return;
  case FilterType::AreaRange:
    RemoveComponents(pix.get(), filter.minArea.Get(), filter.maxArea.Get(), bounds, [](PIX* image, BOX* box) {
      l_int32 count = 0;
      if (pixCountPixelsInRect(image, box, &count, nullptr) != 0) TL_THROW(zFAIL, kOrigin);
      return int64_t{count};
    });
    return;
  }
  TL_THROW(zERROR_UNSUPPORTED, kOrigin);
}

// The frame a clipped text needs: the engine widens a line's box by ascenders and descenders it
// estimates from the text's height and reads the line from the image inside that box alone, so a
// frame narrower than about half the text's height cuts the line it reads. The text's height is the
// median height of its components weighted by their boxes' areas, which specks of noise barely move.
int32_t FrameFor(PIX* clipped, const PreparationBounds* bounds) {
  // Counted first, without boxes: an image of noise is refused before the engine, framed or not.
  if (bounds != nullptr) bounds->Reserve(2 * ImageBytes(clipped), kOrigin, "measuring the text's height");
  l_int32 count = 0;
  if (pixCountConnComp(clipped, 8, &count) != 0) TL_THROW(zFAIL, kOrigin);
  if (count <= 0 || count > kMaxTextComponents) return kTextBorder;
  BoxaPtr boxes(pixConnCompBB(clipped, 8));
  if (!boxes) TL_THROW(zFAIL, kOrigin);
  std::vector<std::pair<l_int32, int64_t>> heights; // height, box area
  heights.reserve(static_cast<size_t>(count));
  int64_t total = 0;
  for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
    l_int32 w = 0, h = 0;
    if (boxaGetBoxGeometry(boxes.get(), i, nullptr, nullptr, &w, &h) != 0) continue;
    heights.emplace_back(h, int64_t{w} * h);
    total += int64_t{w} * h;
  }
  std::sort(heights.begin(), heights.end());
  int64_t seen = 0;
  for (const auto& [h, area] : heights)
    if (2 * (seen += area) >= total) return std::max(kTextBorder, (h + 1) / 2);
  return kTextBorder;
}

} // namespace

void RefineBinary(const std::array<FilterParams, SurfaceOcrParams::kFilterGroups>& filters, int32_t count,
                  bool refine, PixPtr& binary, ClipBox* clip, const PreparationBounds* bounds) {
  if (clip != nullptr) *clip = {};
  if (!binary) return;
  if (pixGetDepth(binary.get()) != 1) TL_THROW(zERROR_PARAMETER, kOrigin);
  if (refine) {
    const int32_t n = count < 0 ? 0 : (count > SurfaceOcrParams::kFilterGroups ? SurfaceOcrParams::kFilterGroups : count);
    for (int32_t i = 0; i < n; ++i) {
      ApplyFilter(filters[static_cast<size_t>(i)], binary, bounds);
      if (bounds != nullptr) bounds->Check(kOrigin, "the binary image was filtered");
    }
  }
  PIX* rawClipped = nullptr;
  BOX* rawBox = nullptr;
  const l_int32 failed = pixClipBoxToForeground(binary.get(), nullptr, &rawClipped, &rawBox);
  PixPtr clipped(rawClipped);
  BoxPtr where(rawBox);
  binary.reset();
  if (failed != 0 || !clipped || !where) return; // no foreground: nothing to read
  const int32_t frame = FrameFor(clipped.get(), bounds);
  if (clip != nullptr) {
    boxGetGeometry(where.get(), &clip->x, &clip->y, &clip->width, &clip->height);
    clip->frame = frame;
  }
  binary.reset(pixAddBorder(clipped.get(), frame, 0));
  if (!binary) TL_THROW(zFAIL, kOrigin);
}

std::string NotTextReason(PIX* binary) {
  if (binary == nullptr) return "no text pixel";
  const l_int32 w = pixGetWidth(binary), h = pixGetHeight(binary);
  const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w > kMaxTextSide || h > kMaxTextSide)
    return "the text pixels span " + size + ", more than the engine's " + std::to_string(kMaxTextSide) +
           " on a side";
  if (int64_t{w} * h > kMaxTextPixels)
    return "the text pixels span " + size + ", more than the " + std::to_string(kMaxTextPixels) +
           " pixels a text is read on";
  // 8-connected, as the refinement's filters count them.
  l_int32 components = 0;
  if (pixCountConnComp(binary, 8, &components) != 0) TL_THROW(zFAIL, kOrigin);
  if (components > kMaxTextComponents)
    return "the binary image holds " + std::to_string(components) + " connected components, more than the " +
           std::to_string(kMaxTextComponents) + " a text may have";
  return {};
}

} // namespace Nd::Tools
