// Grey images of real codes for the searches.
#pragma once
#include <string>
#include <vector>
#include <codes/CodeSurfaces.h>
#include <Tl/Object.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "MatTemplated.h"

namespace BarcodeTest {

// World: pixel (c, r) lies at (10 + c * 0.1, 20 + r * 0.1); codes are placed in world units.
inline constexpr zPoint3d64f kOffset{10, 20, 0};
inline constexpr double kPitch = 0.1;

inline Nd::Vision::MatTemplatedz8u Render(const std::vector<CodeImages::CodeLayout>& layouts, int cols, int rows) {
  std::vector<uint8_t> px(static_cast<size_t>(rows) * cols, 235);
  for (const auto& l : layouts) {
    const auto one = CodeImages::RenderGrey(l, cols, rows, kOffset, kPitch, kPitch);
    for (size_t i = 0; i < px.size(); ++i) px[i] = std::min(px[i], one[i]);
  }
  return Nd::Vision::MatTemplatedz8u(rows, cols, px.data(), kOffset, {kPitch, kPitch, 1});
}

inline Nd::Vision::MatTemplatedz8u Render(const CodeImages::CodeLayout& layout, int cols = 300, int rows = 300) {
  return Render(std::vector<CodeImages::CodeLayout>{layout}, cols, rows);
}

// A location list as the tool makes it.
inline Tl::Object LocationList() {
  Tl::Object list;
  zArrayList_Construct(list.Out(), zObject_ItemType(), 1, nullptr);
  return list;
}

inline std::vector<zPoint3d32f> Outline(const Tl::Object& list, zSize index = 0) {
  std::vector<zPoint3d32f> out;
  if (zArrayList_Count(list.Get()) <= index) return out;
  zArrayList outline = *static_cast<zObject*>(zArrayList_At(list.Get(), index));
  const auto* p = static_cast<const zPoint3d32f*>(zArrayList_Data(outline));
  out.assign(p, p + zArrayList_Count(outline));
  return out;
}

} // namespace BarcodeTest
