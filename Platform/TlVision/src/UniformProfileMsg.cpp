// Uniform profiles: z16s heights at a fixed x interval, optional intensities.
#include <zApi/zType.h>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::Field;
using tlvision::SetField;
using tlvision::UniformProfileObject;

zStatus TvUniformProfileMsg_Construct(TvUniformProfileMsg* msg, zSize count, zBool hasIntensity, zAlloc alloc) {
  return tlvision::Make<UniformProfileObject>(msg, [&](UniformProfileObject& obj) {
    // This builds count z16s heights, plus count z8u intensities when requested. If the second
    // array fails, Make discards the object along with its points array.
    zStatus status = zArray1_Construct(obj.points.Out(), z16s_Type(), count, alloc);
    if (status == zOK && hasIntensity) status = zArray1_Construct(obj.intensity.Out(), z8u_Type(), count, alloc);
    return status;
  });
}

zBool TvUniformProfileMsg_Is(zObject msg) { return As<UniformProfileObject>(msg) != nullptr; }

zSize TvUniformProfileMsg_Count(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  // The count is read from the points array itself, so it always matches that array.
  return m ? zArray1_Count(m->points.Get()) : 0;
}

zArray1 TvUniformProfileMsg_PointsArray(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  // Unlike the surface accessors, this takes no index and answers the single points array.
  return m ? m->points.Get() : nullptr;
}

zBool TvUniformProfileMsg_HasIntensity(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  // Presence is whether an intensity array is held; there is no separate flag.
  return m && m->intensity;
}

zArray1 TvUniformProfileMsg_IntensityArray(TvUniformProfileMsg msg) {
  auto* m = As<UniformProfileObject>(msg);
  // The result is null when no intensity array was requested, as well as for a bad handle.
  return m ? m->intensity.Get() : nullptr;
}

zPoint3d64f TvUniformProfileMsg_Offset(TvUniformProfileMsg msg) { return Field(msg, &UniformProfileObject::offset); }

// A bad handle answers the zero point, not the unit scale of a new profile.
zPoint3d64f TvUniformProfileMsg_Scale(TvUniformProfileMsg msg) { return Field(msg, &UniformProfileObject::scale); }

zStatus TvUniformProfileMsg_SetOffset(TvUniformProfileMsg msg, zPoint3d64f offset) {
  // Offset and scale are only stored. A null handle gives zFAIL and another kind gives
  // zERROR_TYPE.
  return SetField(msg, &UniformProfileObject::offset, offset);
}

zStatus TvUniformProfileMsg_SetScale(TvUniformProfileMsg msg, zPoint3d64f scale) {
  return SetField(msg, &UniformProfileObject::scale, scale);
}
