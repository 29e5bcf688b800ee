// Uniform surfaces: a rows x cols height map with optional intensities of the same shape.
#include <new>

#include <zApi/zType.h>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::Resolve;
using tlvision::SurfaceObject;

zStatus TvSurfaceMsg_Construct(TvSurfaceMsg* msg, zType pointType, zSize width, zSize length, zBool hasIntensity,
                               zAlloc alloc) {
  if (!msg) return zERROR_PARAMETER;
  *msg = nullptr;
  if (!pointType || pointType->isObject) return zERROR_PARAMETER;
  auto* obj = new (std::nothrow) SurfaceObject();
  if (!obj) return zERROR_MEMORY;
  zStatus status = zArray2_Construct(obj->points.Out(), pointType, length, width, alloc);
  if (status == zOK && hasIntensity)
    status = zArray2_Construct(obj->intensity.Out(), z8u_Type(), length, width, alloc);
  if (status != zOK) {
    delete obj;
    return status;
  }
  obj->width = width;
  obj->length = length;
  *msg = obj;
  return zOK;
}

zBool TvSurfaceMsg_Is(zObject msg) { return As<SurfaceObject>(msg) != nullptr; }

zSize TvSurfaceMsg_Width(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? m->width : 0;
}

zSize TvSurfaceMsg_Length(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? m->length : 0;
}

zType TvSurfaceMsg_PointType(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? zArray2_ItemType(m->points.Get()) : nullptr;
}

zArray2 TvSurfaceMsg_PointsArray(TvSurfaceMsg msg, zSize index) {
  auto* m = As<SurfaceObject>(msg);
  return m && index == 0 ? m->points.Get() : nullptr;
}

zBool TvSurfaceMsg_HasIntensity(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m && m->intensity;
}

zArray2 TvSurfaceMsg_IntensityArray(TvSurfaceMsg msg, zSize index) {
  auto* m = As<SurfaceObject>(msg);
  return m && index == 0 ? m->intensity.Get() : nullptr;
}

zPoint3d64f TvSurfaceMsg_Offset(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? m->offset : zPoint3d64f{};
}

zPoint3d64f TvSurfaceMsg_Scale(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? m->scale : zPoint3d64f{};
}

zStatus TvSurfaceMsg_SetOffset(TvSurfaceMsg msg, zPoint3d64f offset) {
  SurfaceObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->offset = offset;
  return zOK;
}

zStatus TvSurfaceMsg_SetScale(TvSurfaceMsg msg, zPoint3d64f scale) {
  SurfaceObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->scale = scale;
  return zOK;
}

z32s TvSurfaceMsg_PixelFormat(TvSurfaceMsg msg) {
  auto* m = As<SurfaceObject>(msg);
  return m ? m->pixelFormat : 0;
}

zStatus TvSurfaceMsg_SetPixelFormat(TvSurfaceMsg msg, z32s pixelFormat) {
  SurfaceObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->pixelFormat = pixelFormat;
  return zOK;
}
