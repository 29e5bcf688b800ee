// Raw profiles: points of x and z counts (null -32768) with optional 8-bit intensities.
#include "MessageObjects.h"

using tlvision::As;
using tlvision::Field;
using tlvision::ProfileObject;
using tlvision::SetField;

zStatus TvProfileMsg_Construct(TvProfileMsg* msg, zSize pointCount, zBool hasIntensity, zAlloc) {
  return tlvision::Make<ProfileObject>(msg, [&](ProfileObject& obj) {
    // Every point starts with z16S_NULL in both x and z, so unfilled entries read as null.
    obj.points.assign(pointCount, zPoint16s{z16S_NULL, z16S_NULL});
    obj.hasIntensity = hasIntensity != 0;
    // Intensities are created only when requested, one per point and all 0.
    if (obj.hasIntensity) obj.intensity.assign(pointCount, 0);
    return zOK;
  });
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

// Field falls back to false for a null or wrong-kind handle.
zBool TvProfileMsg_HasIntensity(TvProfileMsg msg) { return Field(msg, &ProfileObject::hasIntensity); }

z8u* TvProfileMsg_Intensity(TvProfileMsg msg) {
  auto* m = As<ProfileObject>(msg);
  // The result is null for a zero-point profile even when HasIntensity answers true.
  return m && !m->intensity.empty() ? m->intensity.data() : nullptr;
}

zPoint3d64f TvProfileMsg_Offset(TvProfileMsg msg) { return Field(msg, &ProfileObject::offset); }

// Scale defaults to 1 on each axis. A bad handle, however, answers the zero point through Field's
// fallback, not the unit scale.
zPoint3d64f TvProfileMsg_Scale(TvProfileMsg msg) { return Field(msg, &ProfileObject::scale); }

zStatus TvProfileMsg_SetOffset(TvProfileMsg msg, zPoint3d64f offset) {
  // Offset and scale are only stored here. A null handle gives zFAIL and another kind zERROR_TYPE.
  return SetField(msg, &ProfileObject::offset, offset);
}

zStatus TvProfileMsg_SetScale(TvProfileMsg msg, zPoint3d64f scale) {
  return SetField(msg, &ProfileObject::scale, scale);
}
