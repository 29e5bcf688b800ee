// Uniform profiles: z16s heights at a fixed x interval, optional intensities.
#include <new>

#include <zApi/zType.h>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::Resolve;
using tlvision::UniformProfileObject;

zStatus TvUniformProfileMsg_Construct(TvUniformProfileMsg* msg, zSize count, zBool hasIntensity, zAlloc alloc) {
  if (!msg) return zERROR_PARAMETER;
  *msg = nullptr;
  auto* obj = new (std::nothrow) UniformProfileObject();
  if (!obj) return zERROR_MEMORY;
  zStatus status = zArray1_Construct(obj->points.Out(), z16s_Type(), count, alloc);
  if (status == zOK && hasIntensity) status = zArray1_Construct(obj->intensity.Out(), z8u_Type(), count, alloc);
  if (status != zOK) {
    delete obj;
    return status;
  }
  *msg = obj;
  return zOK;
}

zBool TvUniformProfileMsg_Is(zObject msg) { return As<UniformProfileObject>(msg) != nullptr; }

zSize TvUniformProfileMsg_Count(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  return m ? zArray1_Count(m->points.Get()) : 0;
}

zArray1 TvUniformProfileMsg_PointsArray(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  return m ? m->points.Get() : nullptr;
}

zBool TvUniformProfileMsg_HasIntensity(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  return m && m->intensity;
}

zArray1 TvUniformProfileMsg_IntensityArray(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  return m ? m->intensity.Get() : nullptr;
}

zPoint3d64f TvUniformProfileMsg_Offset(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  return m ? m->offset : zPoint3d64f{};
}

zPoint3d64f TvUniformProfileMsg_Scale(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  return m ? m->scale : zPoint3d64f{};
}

zStatus TvUniformProfileMsg_SetOffset(TvUniformProfileMsg msg, zPoint3d64f offset) {
  UniformProfileObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->offset = offset;
  return zOK;
}

zStatus TvUniformProfileMsg_SetScale(TvUniformProfileMsg msg, zPoint3d64f scale) {
  UniformProfileObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->scale = scale;
  return zOK;
}
