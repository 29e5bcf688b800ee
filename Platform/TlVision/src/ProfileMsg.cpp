// Raw profiles: points of x and z counts (null -32768) with optional 8-bit intensities.
#include <new>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::ProfileObject;
using tlvision::Resolve;

zStatus TvProfileMsg_Construct(TvProfileMsg* msg, zSize pointCount, zBool hasIntensity, zAlloc) {
  if (!msg) return zERROR_PARAMETER;
  *msg = nullptr;
  try {
    auto* obj = new ProfileObject();
    try {
      obj->points.assign(pointCount, zPoint16s{z16S_NULL, z16S_NULL});
      obj->hasIntensity = hasIntensity != 0;
      if (obj->hasIntensity) obj->intensity.assign(pointCount, 0);
    } catch (...) {
      delete obj;
      throw;
    }
    *msg = obj;
    return zOK;
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  } catch (const std::length_error&) {
    return zERROR_MEMORY;
  }
}

zBool TvProfileMsg_Is(zObject msg) { return As<ProfileObject>(msg) != nullptr; }

zSize TvProfileMsg_PointCount(TvProfileMsg msg) {
  auto* m = As<ProfileObject>(msg);
  return m ? m->points.size() : 0;
}

zPoint16s* TvProfileMsg_Points(TvProfileMsg msg) {
  auto* m = As<ProfileObject>(msg);
  return m && !m->points.empty() ? m->points.data() : nullptr;
}

zBool TvProfileMsg_HasIntensity(TvProfileMsg msg) {
  auto* m = As<ProfileObject>(msg);
  return m && m->hasIntensity;
}

z8u* TvProfileMsg_Intensity(TvProfileMsg msg) {
  auto* m = As<ProfileObject>(msg);
  return m && !m->intensity.empty() ? m->intensity.data() : nullptr;
}

zPoint3d64f TvProfileMsg_Offset(TvProfileMsg msg) {
  auto* m = As<ProfileObject>(msg);
  return m ? m->offset : zPoint3d64f{};
}

zPoint3d64f TvProfileMsg_Scale(TvProfileMsg msg) {
  auto* m = As<ProfileObject>(msg);
  return m ? m->scale : zPoint3d64f{};
}

zStatus TvProfileMsg_SetOffset(TvProfileMsg msg, zPoint3d64f offset) {
  ProfileObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->offset = offset;
  return zOK;
}

zStatus TvProfileMsg_SetScale(TvProfileMsg msg, zPoint3d64f scale) {
  ProfileObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->scale = scale;
  return zOK;
}
