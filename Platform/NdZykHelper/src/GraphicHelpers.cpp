// Shapes for tool graphics from the tools' point containers.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <NdZykHelper/GraphicHelpers.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace Nd::ZykHelper {

namespace {

// Flattens a point list or one-dimensional array into 64-bit points. Items of zPoint3d64f are
// copied as one block, and zPoint3d32f items are widened one at a time. Any other container kind
// or item type throws zERROR_TYPE, naming the caller's origin in the error. An empty container
// gives an empty vector.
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
  // Reserving count up front means the 32-bit branch's push_back calls never reallocate.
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

// All points go to the graphic in one call with one size, colour and shape. The zAlloc argument is
// not used here.
void GraphicAddPoints(TpGraphic graphic, zObject points, double size, uint32_t colour, zAlloc, int shape) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddPoints";
  const auto p = ReadPoints(points, origin);
  TL_CHECK(TpGraphic_AddPoints(graphic, p.data(), p.size(), size, colour, shape), origin);
}

// The single point is passed as a one-element array, so it is drawn the same way as a point from
// GraphicAddPoints.
void GraphicAddPoint(TpGraphic graphic, const zPoint3d64f& point, double size, uint32_t colour, zAlloc, int shape) {
  TL_CHECK(TpGraphic_AddPoints(graphic, &point, 1, size, colour, shape), "Nd::ZykHelper::GraphicAddPoint");
}

// The points are joined in container order into one open polyline. No closing segment is added
// back to the first point.
void GraphicAddLines(TpGraphic graphic, zObject points, double width, uint32_t colour, zAlloc) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddLines";
  const auto p = ReadPoints(points, origin);
  TL_CHECK(TpGraphic_AddPolyline(graphic, p.data(), p.size(), width, colour), origin);
}

void GraphicAddLabel(TpGraphic graphic, const char* text, const zPoint3d64f& position, zAlloc alloc) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddLabel";
  Tl::Object label;
  TL_CHECK(TpGraphicLabel_Construct(label.Out(), alloc), origin);
  // A null text pointer becomes an empty label rather than reaching TpGraphicLabel_SetText.
  TL_CHECK(TpGraphicLabel_SetText(label.Get(), text ? text : ""), origin);
  TL_CHECK(TpGraphicLabel_SetPosition(label.Get(), position), origin);
  TL_CHECK(TpGraphic_AddLabel(graphic, label.Get()), origin);
  // Release comes only after TpGraphic_AddLabel has succeeded, so the label passes to the graphic
  // only when every earlier step passed.
  label.Release(); // the graphic holds it now
}

// Draws the region's footprint as a closed rectangle in one plane at the region's z. A region with
// a null x or y draws nothing, and a null z is drawn at 0.
void GraphicAddSurfaceRegion(TpGraphic graphic, const Nd::Vision::Region3d<double>& region, zAlloc) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddSurfaceRegion";
  constexpr double kNull = Nd::Vision::GetNull<double>();
  if (region.x == kNull || region.y == kNull) return;
  const double z = region.z == kNull ? 0.0 : region.z;
  // zAngle is in degrees, and std::cos and std::sin need radians.
  const double a = region.zAngle * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double hw = region.width / 2.0, hl = region.length / 2.0;
  // The corners are given relative to the centre, unrotated. The first corner is repeated as the
  // fifth point so the polyline closes.
  const double corners[5][2] = {{-hw, -hl}, {hw, -hl}, {hw, hl}, {-hw, hl}, {-hw, -hl}};
  zPoint3d64f points[5];
  // Each corner is rotated by the angle and then moved to the centre. Example: width 4, length 2,
  // angle 90 gives c=0 and s=1. Corner (-2,-1) then lands at (x+1, y-2).
  for (int i = 0; i < 5; ++i)
    points[i] = {region.x + c * corners[i][0] - s * corners[i][1], region.y + s * corners[i][0] + c * corners[i][1],
                 z};
  TL_CHECK(TpGraphic_AddPolyline(graphic, points, 5, 1.0, kRegionColour), origin);
}

// Draws a segment from point to a copy of point whose coordinate on the chosen axis (1=x, 2=y,
// 3=z) is replaced by reference. Example: axis 3, point (5,6,7) and reference 2 give the segment
// (5,6,2) to (5,6,7).
void GraphicAddMeasurementLines(TpGraphic graphic, int axis, const zPoint3d64f& point, double reference, zAlloc) {
  static constexpr const char* origin = "Nd::ZykHelper::GraphicAddMeasurementLines";
  zPoint3d64f from = point;
  switch (axis) {
  case 1: from.x = reference; break;
  case 2: from.y = reference; break;
  case 3: from.z = reference; break;
  default: TL_THROW_TEXT(zERROR_PARAMETER, origin, "axis " + std::to_string(axis) + " is not 1, 2 or 3");
  }
  const zPoint3d64f line[2] = {from, point};
  TL_CHECK(TpGraphic_AddPolyline(graphic, line, 2, 1.0, kMeasurementColour), origin);
}

} // namespace Nd::ZykHelper
