#include "RegionImage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <cstring>
#include <functional>
#include <vector>
#include <NdVision/HeightImage.h>
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

#include "Normalization.h"

namespace Nd::Tools {

namespace {

constexpr const char* kRegionOrigin = "Nd::Tools::SurfaceOcr::ExtractInput";

// The region's box within [0, cols) x [0, rows), and where it starts in the region's own mask.
struct ClippedBox {
  zSize col = 0, row = 0, width = 0, height = 0;
  zSize maskCol = 0, maskRow = 0;
};

ClippedBox Clip(int32_t x, int32_t y, int32_t w, int32_t h, zSize cols, zSize rows) {
  ClippedBox box;
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, static_cast<int64_t>(std::min<zSize>(cols, INT32_MAX)));
  const int64_t y1 = std::min<int64_t>(int64_t{y} + h, static_cast<int64_t>(std::min<zSize>(rows, INT32_MAX)));
  if (x1 <= x0 || y1 <= y0) return box;
  box.col = static_cast<zSize>(x0);
  box.row = static_cast<zSize>(y0);
  box.width = static_cast<zSize>(x1 - x0);
  box.height = static_cast<zSize>(y1 - y0);
  box.maskCol = static_cast<zSize>(x0 - x);
  box.maskRow = static_cast<zSize>(y0 - y);
  return box;
}

zArray2 CheckedLayer(zArray2 layer, zType type, zSize rows, zSize cols, const char* what) {
  if (layer == nullptr || zArray2_ItemType(layer) != type || zArray2_Rows(layer) != rows ||
      zArray2_Cols(layer) != cols)
    TL_THROW_TEXT(zERROR_PARAMETER, kRegionOrigin, what);
  return layer;
}

// Asks the reading's bounds, before each band of rows, whether its time is up, naming the stage.
struct RowBands {
  const PreparationBounds* bounds;
  const char* stage;
  void operator()(zSize row) const {
    if (bounds && row % 32 == 0) bounds->Check(kRegionOrigin, stage);
  }
};

} // namespace

Tl::Object ExtractRegionImage(TvSurfaceMsg msg, Nd::ZykHelper::FlexibleSurfaceRegion& region,
                              OcrDataType dataType, bool lightOnDark, zPoint3d64f& corner, zPoint3d64f& label,
                              zAlloc alloc, const PreparationBounds* bounds) {
  const zPoint3d64f offset = TvSurfaceMsg_Offset(msg);
  const zPoint3d64f scale = TvSurfaceMsg_Scale(msg);
  // The region reads the surface's geometry; it lets go of the surface when the image is made.
  region.SetSurface(msg);
  struct Release {
    Nd::ZykHelper::FlexibleSurfaceRegion& region;
    ~Release() { region.SetSurface(nullptr); }
  } release{region};
  const Nd::ZykHelper::SurfaceBox found = region.GetBoundingBox(0);
  const int32_t bx = found.x, by = found.y, bw = std::max(found.width, 0), bh = std::max(found.height, 0);

  const zSize rows = TvSurfaceMsg_Length(msg);
  const zSize cols = TvSurfaceMsg_Width(msg);
  const ClippedBox box = Clip(bx, by, bw, bh, cols, rows);
  corner = {offset.x + static_cast<double>(box.col) * scale.x, offset.y + static_cast<double>(box.row) * scale.y,
            offset.z};
  label = corner;
  if (box.width == 0 || box.height == 0) {
    label.z = 0.0;
    return {};
  }
  const Tl::Object mask = region.GetMask(0, true, alloc);
  CheckedLayer(mask.Get(), z8u_Type(), static_cast<zSize>(bh), static_cast<zSize>(bw), "region mask of another size");
  zArray2 heights = CheckedLayer(TvSurfaceMsg_PointsArray(msg, 0), z16s_Type(), rows, cols, "surface without heights");

  // Rows of the box: its heights and its mask. A point counts when the region marks it and it has a height.
  auto heightRow = [&](zSize r) { return static_cast<const z16s*>(zArray2_Row(heights, box.row + r)) + box.col; };
  auto maskRow = [&](zSize r) { return static_cast<const z8u*>(zArray2_Row(mask.Get(), box.maskRow + r)) + box.maskCol; };

  // The highest height of the region, for the label.
  int32_t highest = std::numeric_limits<int32_t>::min();
  uint64_t valid = 0;
  const RowBands measuring{bounds, "the region's heights were measured"};
  for (zSize r = 0; r < box.height; ++r) {
    measuring(r);
    const z16s* hr = heightRow(r);
    const z8u* m = maskRow(r);
    for (zSize c = 0; c < box.width; ++c) {
      if (m[c] == 0 || hr[c] == z16S_NULL) continue;
      highest = std::max<int32_t>(highest, hr[c]);
      ++valid;
    }
  }
  label.z = valid != 0 ? offset.z + highest * scale.z : 0.0;

  if (dataType == OcrDataType::Heightmap) {
    // The region's heights, null outside it, become grey over their base plane (Nd::Vision's
    // conversion, which the barcode tool shares): spikes show their neighbourhood, null points stay null.
    Tl::Object copy;
    TL_CHECK(zArray2_Construct(copy.Out(), z16s_Type(), box.height, box.width, alloc), kRegionOrigin);
    const RowBands copying{bounds, "the region's heights were copied"};
    for (zSize r = 0; r < box.height; ++r) {
      copying(r);
      const z16s* hr = heightRow(r);
      const z8u* m = maskRow(r);
      auto* out = static_cast<z16s*>(zArray2_Row(copy.Get(), r));
      for (zSize c = 0; c < box.width; ++c) out[c] = m[c] == 0 ? z16S_NULL : hr[c];
    }
    Tl::Object image;
    TL_CHECK(zArray2_Construct(image.Out(), z8u_Type(), box.height, box.width, alloc), kRegionOrigin);
    auto* grey = static_cast<z8u*>(zArray2_Data(image.Get()));
    if (valid == 0) { // nothing here is data, so nothing may turn into text
      std::memset(grey, kNullGrey, box.height * box.width);
      return image;
    }
    const auto* heights16 = static_cast<const z16s*>(zArray2_Data(copy.Get()));
    std::vector<z8u> nulls(box.height * box.width);
    const auto stride = static_cast<ptrdiff_t>(box.width);
    // Solid text on a plain background, so that a global threshold splits them whatever their shares.
    std::function<void()> check;
    if (bounds) check = [bounds] { bounds->Check(kRegionOrigin, "the region's heights were turned into grey levels"); };
    Nd::Vision::HeightsToGrey(heights16, stride, static_cast<int>(box.height), static_cast<int>(box.width), grey,
                              nulls.data(), stride, Nd::Vision::HeightGreyRange::Levels, check);
    // Onto 0 .. 254 with 255 for null points; raised parts dark with "Light on dark".
    for (size_t i = 0; i < nulls.size(); ++i) {
      if (heights16[i] == z16S_NULL) {
        grey[i] = kNullGrey;
        continue;
      }
      const auto level = static_cast<z8u>((grey[i] * 254 + 127) / 255);
      grey[i] = lightOnDark ? static_cast<z8u>(254 - level) : level;
    }
    return image;
  }

  if (!TvSurfaceMsg_HasIntensity(msg)) return {};
  zArray2 intensities =
      CheckedLayer(TvSurfaceMsg_IntensityArray(msg, 0), z8u_Type(), rows, cols, "intensities of another size");
  Tl::Object image;
  TL_CHECK(zArray2_Construct(image.Out(), z8u_Type(), box.height, box.width, alloc), kRegionOrigin);
  const RowBands copying{bounds, "the region's intensities were copied"};
  for (zSize r = 0; r < box.height; ++r) {
    copying(r);
    const auto* in = static_cast<const z8u*>(zArray2_Row(intensities, box.row + r)) + box.col;
    const z16s* hr = heightRow(r);
    const z8u* m = maskRow(r);
    auto* out = static_cast<z8u*>(zArray2_Row(image.Get(), r));
    for (zSize c = 0; c < box.width; ++c) {
      if (m[c] == 0 || hr[c] == z16S_NULL) {
        out[c] = kNullGrey;
      } else {
        const int v = lightOnDark ? 255 - in[c] : in[c];
        out[c] = static_cast<z8u>(std::min(254, v));
      }
    }
  }
  return image;
}

} // namespace Nd::Tools
