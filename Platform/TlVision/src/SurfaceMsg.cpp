// Uniform surfaces: a rows x cols height map with optional intensities of the same shape.
#include <zApi/zArray.h>
#include <zApi/zType.h>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::Field;
using tlvision::SetField;
using tlvision::SurfaceObject;

zStatus TvSurfaceMsg_Construct(TvSurfaceMsg* msg, zType pointType, zSize width, zSize length, zBool hasIntensity,
                               zAlloc alloc) {
  return tlvision::Make<SurfaceObject>(msg, [&](SurfaceObject& obj) {
    // The point type must be a non-object type. A null type or an object type is refused before
    // any array is built.
    if (!pointType || pointType->isObject) return zERROR_PARAMETER;
    // Arrays are built with length rows and width cols. If the intensity array then fails, Make
    // discards the whole object, points array included, and the handle stays null.
    zStatus status = zArray2_Construct(obj.points.Out(), pointType, length, width, alloc);
    if (status == zOK && hasIntensity)
      status = zArray2_Construct(obj.intensity.Out(), z8u_Type(), length, width, alloc);
    return status;
  });
}

zStatus TvSurfaceMsg_ConstructShared(TvSurfaceMsg* msg, zArray2 points, zArray2 intensity) {
  return tlvision::Make<SurfaceObject>(msg, [&](SurfaceObject& obj) {
    const zType type = zArray2_ItemType(points);
    // The points array must not be a view, and its item type must be a non-object type.
    if (!type || type->isObject || zArray2_IsView(points)) return zERROR_PARAMETER;
    // Intensity, when given, must be a z8u non-view array of the same shape. For example, 100 by
    // 200 points need 100 by 200 intensities.
    if (intensity && (zArray2_ItemType(intensity) != z8u_Type() || zArray2_IsView(intensity) ||
                      zArray2_Rows(intensity) != zArray2_Rows(points) || zArray2_Cols(intensity) != zArray2_Cols(points)))
      return zERROR_PARAMETER;
    // The arrays are taken only after every check has passed, so a refused call holds neither.
    obj.points = Tl::Object::Share(points);
    if (intensity) obj.intensity = Tl::Object::Share(intensity);
    return zOK;
  });
}

zBool TvSurfaceMsg_Is(zObject msg) { return As<SurfaceObject>(msg) != nullptr; }

// The size is the height array's: there is no second record of it to disagree.
zSize TvSurfaceMsg_Width(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  // Width is the column count and Length below is the row count.
  return m ? zArray2_Cols(m->points.Get()) : 0;
}

zSize TvSurfaceMsg_Length(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? zArray2_Rows(m->points.Get()) : 0;
}

zType TvSurfaceMsg_PointType(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? zArray2_ItemType(m->points.Get()) : nullptr;
}

zArray2 TvSurfaceMsg_PointsArray(TvSurfaceMsg msg, zSize index) {
  auto* m = As<SurfaceObject>(msg);
  // Only index 0 exists, and any other index answers null.
  return m && index == 0 ? m->points.Get() : nullptr;
}

zBool TvSurfaceMsg_HasIntensity(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  // Presence is whether an intensity array is held; there is no separate flag.
  return m && m->intensity;
}

zArray2 TvSurfaceMsg_IntensityArray(TvSurfaceMsg msg, zSize index) {
  auto* m = As<SurfaceObject>(msg);
  return m && index == 0 ? m->intensity.Get() : nullptr;
}

zPoint3d64f TvSurfaceMsg_Offset(TvSurfaceMsg msg) { return Field(msg, &SurfaceObject::offset); }

// A bad handle answers the zero point, not the unit scale.
zPoint3d64f TvSurfaceMsg_Scale(TvSurfaceMsg msg) { return Field(msg, &SurfaceObject::scale); }

zStatus TvSurfaceMsg_SetOffset(TvSurfaceMsg msg, zPoint3d64f offset) {
  return SetField(msg, &SurfaceObject::offset, offset);
}

zStatus TvSurfaceMsg_SetScale(TvSurfaceMsg msg, zPoint3d64f scale) {
  return SetField(msg, &SurfaceObject::scale, scale);
}

// The pixel format is stored as given and defaults to 0. A bad handle also answers 0.
z32s TvSurfaceMsg_PixelFormat(TvSurfaceMsg msg) { return Field(msg, &SurfaceObject::pixelFormat); }

zStatus TvSurfaceMsg_SetPixelFormat(TvSurfaceMsg msg, z32s pixelFormat) {
  return SetField(msg, &SurfaceObject::pixelFormat, pixelFormat);
}
