// Small image fixtures of the OCR tests: arrays and Leptonica images written as rows of values or text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

#include "LeptonicaHandles.h"

namespace OcrTesting {

// The element type is chosen by size alone, so T must be a one-byte (8u) or two-byte (16s) type.
// The column count comes from the first row, and every row is copied over that many values, so no
// row may be shorter.
template <class T> Tl::Object MakeArray(const std::vector<std::vector<T>>& rows) {
  Tl::Object array;
  const zType type = sizeof(T) == 1 ? z8u_Type() : z16s_Type();
  const size_t cols = rows.empty() ? 0 : rows[0].size();
  zArray2_Construct(array.Out(), type, rows.size(), cols, nullptr);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols; ++c) static_cast<T*>(zArray2_Row(array.Get(), r))[c] = rows[r][c];
  return array;
}

// One vector per row, each holding the array's column count of values; T must match the array's
// element type, because nothing checks it.
template <class T> std::vector<std::vector<T>> ReadArray(zArray2 array) {
  std::vector<std::vector<T>> rows(zArray2_Rows(array));
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto* row = static_cast<const T*>(zArray2_Row(array, r));
    rows[r].assign(row, row + zArray2_Cols(array));
  }
  return rows;
}

// A 1 bpp image from rows of '#' (set) and '.' (clear), and back.
inline Nd::Tools::PixPtr Binary(const std::vector<std::string>& rows) {
  // The width comes from the first row, so the list of rows must not be empty; any character other
  // than '#' clears its pixel.
  Nd::Tools::PixPtr pix(pixCreate(static_cast<l_int32>(rows[0].size()), static_cast<l_int32>(rows.size()), 1));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      pixSetPixel(pix.get(), static_cast<l_int32>(c), static_cast<l_int32>(r), rows[r][c] == '#' ? 1 : 0);
  return pix;
}

// Any nonzero pixel reads as '#', so deeper images work too; a null image gives no rows.
inline std::vector<std::string> Rows(PIX* pix) {
  std::vector<std::string> rows;
  if (pix == nullptr) return rows;
  for (l_int32 r = 0; r < pixGetHeight(pix); ++r) {
    std::string row;
    for (l_int32 c = 0; c < pixGetWidth(pix); ++c) {
      l_uint32 v = 0;
      pixGetPixel(pix, c, r, &v);
      row += v ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// An 8 bpp image of grey values.
inline Nd::Tools::PixPtr Grey(const std::vector<std::vector<uint8_t>>& rows) {
  // The width comes from the first row, as in Binary; each value is stored as the pixel's 8-bit
  // grey level.
  Nd::Tools::PixPtr pix(pixCreate(static_cast<l_int32>(rows[0].size()), static_cast<l_int32>(rows.size()), 8));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      pixSetPixel(pix.get(), static_cast<l_int32>(c), static_cast<l_int32>(r), rows[r][c]);
  return pix;
}

} // namespace OcrTesting
