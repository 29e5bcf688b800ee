// Shapes for tool graphics from the tools' point containers.
#include <vector>

#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <NdZykHelper/GraphicHelpers.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace Nd::ZykHelper {

namespace {

std::vector<zPoint3d64f> ReadPoints(zObject points, const char* origin) {
  zType type = nullptr;
  zSize count = 0;
  const void* data = nullptr;
  switch (zObject_Kind(points)) {
  case zKIND_ARRAYLIST:
    type = zArrayList_ItemType(points);
    count = zArrayList_Count(points);
    data = zArrayList_Data(points);
    break;
  case zKIND_ARRAY1:
    type = zArray1_ItemType(points);
    count = zArray1_Count(points);
    data = zArray1_Data(points);
    break;
  default:
    TL_THROW_TEXT(zERROR_TYPE, origin, "points are not a list or array");
  }
  std::vector<zPoint3d64f> out;
  out.reserve(count);
  if (type == zPoint3d64f_Type()) {
    const auto* p = static_cast<const zPoint3d64f*>(data);
    out.assign(p, p + count);
  } else if (type == zPoint3d32f_Type()) {
    const auto* p = static_cast<const zPoint3d32f*>(data);
    for (zSize i = 0; i < count; ++i) out.push_back({p[i].x, p[i].y, p[i].z});
  } else {
    TL_THROW_TEXT(zERROR_TYPE, origin, "points of another item type");
  }
  return out;
}

} // namespace

void GraphicAddPoints(TpGraphic graphic, zObject points, double size, uint32_t colour, zAlloc, int shape) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddPoints";
  const auto p = ReadPoints(points, origin);
  TL_CHECK(TpGraphic_AddPoints(graphic, p.data(), p.size(), size, colour, shape), origin);
}

void GraphicAddPoint(TpGraphic graphic, const zPoint3d64f& point, double size, uint32_t colour, zAlloc, int shape) {
  TL_CHECK(TpGraphic_AddPoints(graphic, &point, 1, size, colour, shape), "Nd::ZykHelper::GraphicAddPoint");
}

void GraphicAddLines(TpGraphic graphic, zObject points, double width, uint32_t colour, zAlloc) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddLines";
  const auto p = ReadPoints(points, origin);
  TL_CHECK(TpGraphic_AddPolyline(graphic, p.data(), p.size(), width, colour), origin);
}

void GraphicAddLabel(TpGraphic graphic, const char* text, const zPoint3d64f& position, zAlloc alloc) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddLabel";
  Tl::Object label;
  TL_CHECK(TpGraphicLabel_Construct(label.Out(), alloc), origin);
  TL_CHECK(TpGraphicLabel_SetText(label.Get(), text ? text : ""), origin);
  TL_CHECK(TpGraphicLabel_SetPosition(label.Get(), position), origin);
  TL_CHECK(TpGraphic_AddLabel(graphic, label.Get()), origin);
  label.Release(); // the graphic holds it now
}

} // namespace Nd::ZykHelper
