#include "ImageConversions.h"

#include <cstdint>
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace Nd::Tools {

namespace {

bool HasDepth(PIX* pix, l_int32 depth) { return pix != nullptr && pixGetDepth(pix) == depth; }

// Walks every pixel of `pix` into a new array of `type`; `convert` maps one Leptonica word row and column.
template <class T, class Read>
Tl::Object PixToArray(PIX* pix, l_int32 depth, zType type, zAlloc alloc, const char* origin, Read read) {
  if (!HasDepth(pix, depth)) TL_THROW(zERROR_PARAMETER, origin);
  const auto width = static_cast<zSize>(pixGetWidth(pix));
  const auto height = static_cast<zSize>(pixGetHeight(pix));
  Tl::Object array;
  TL_CHECK(zArray2_Construct(array.Out(), type, height, width, alloc), origin);
  const l_int32 wpl = pixGetWpl(pix);
  const l_uint32* data = pixGetData(pix);
  for (zSize r = 0; r < height; ++r) {
    const l_uint32* line = data + r * static_cast<zSize>(wpl);
    auto* out = static_cast<T*>(zArray2_Row(array.Get(), r));
    for (zSize c = 0; c < width; ++c) out[c] = read(line, static_cast<l_int32>(c));
  }
  return array;
}

} // namespace

PixPtr Array8uToPix(zArray2 array) {
  if (array == nullptr || zArray2_ItemType(array) != z8u_Type()) return nullptr;
  const zSize rows = zArray2_Rows(array);
  const zSize cols = zArray2_Cols(array);
  if (rows == 0 || cols == 0 || rows > INT32_MAX || cols > INT32_MAX) return nullptr;
  PixPtr pix(pixCreate(static_cast<l_int32>(cols), static_cast<l_int32>(rows), 8));
  if (!pix) return nullptr;
  const l_int32 wpl = pixGetWpl(pix.get());
  l_uint32* data = pixGetData(pix.get());
  for (zSize r = 0; r < rows; ++r) {
    l_uint32* line = data + r * static_cast<zSize>(wpl);
    const auto* in = static_cast<const z8u*>(zArray2_Row(array, r));
    for (zSize c = 0; c < cols; ++c) SET_DATA_BYTE(line, static_cast<l_int32>(c), in[c]);
  }
  return pix;
}

Tl::Object Pix1ToArray8u(PIX* pix, zAlloc alloc) {
  return PixToArray<z8u>(pix, 1, z8u_Type(), alloc, "Nd::Tools::Pix1ToArray8u",
                         [](const l_uint32* line, l_int32 c) { return static_cast<z8u>(GET_DATA_BIT(line, c) ? 255 : 0); });
}

Tl::Object Pix1ToArray16s(PIX* pix, zAlloc alloc) {
  return PixToArray<z16s>(pix, 1, z16s_Type(), alloc, "Nd::Tools::Pix1ToArray16s",
                          [](const l_uint32* line, l_int32 c) { return static_cast<z16s>(GET_DATA_BIT(line, c) ? 1 : 0); });
}

Tl::Object Pix8ToArray8u(PIX* pix, zAlloc alloc) {
  return PixToArray<z8u>(pix, 8, z8u_Type(), alloc, "Nd::Tools::Pix8ToArray8u",
                         [](const l_uint32* line, l_int32 c) { return static_cast<z8u>(GET_DATA_BYTE(line, c)); });
}

Tl::Object Pix8ToArray16s(PIX* pix, zAlloc alloc) {
  return PixToArray<z16s>(pix, 8, z16s_Type(), alloc, "Nd::Tools::Pix8ToArray16s",
                          [](const l_uint32* line, l_int32 c) { return static_cast<z16s>(GET_DATA_BYTE(line, c)); });
}

PixPtr MatToPix(const cv::Mat& mat) {
  if (mat.empty() || mat.type() != CV_8UC1) return nullptr;
  PixPtr pix(pixCreate(mat.cols, mat.rows, 8));
  if (!pix) return nullptr;
  const l_int32 wpl = pixGetWpl(pix.get());
  l_uint32* data = pixGetData(pix.get());
  for (int r = 0; r < mat.rows; ++r) {
    l_uint32* line = data + static_cast<size_t>(r) * static_cast<size_t>(wpl);
    const uint8_t* in = mat.ptr<uint8_t>(r);
    for (int c = 0; c < mat.cols; ++c) SET_DATA_BYTE(line, c, in[c]);
  }
  return pix;
}

cv::Mat PixToMat(PIX* pix) {
  if (!HasDepth(pix, 8)) return {};
  const l_int32 width = pixGetWidth(pix);
  const l_int32 height = pixGetHeight(pix);
  cv::Mat mat = cv::Mat::zeros(height, width, CV_8UC1);
  const l_int32 wpl = pixGetWpl(pix);
  const l_uint32* data = pixGetData(pix);
  for (l_int32 r = 0; r < height; ++r) {
    const l_uint32* line = data + static_cast<size_t>(r) * static_cast<size_t>(wpl);
    uint8_t* out = mat.ptr<uint8_t>(r);
    for (l_int32 c = 0; c < width; ++c) out[c] = static_cast<uint8_t>(GET_DATA_BYTE(line, c));
  }
  return mat;
}

} // namespace Nd::Tools
