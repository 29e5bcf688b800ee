// Measurements: one value, its validity and an optional position.
#include <new>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::MeasurementObject;
using tlvision::Resolve;

zStatus TvMeasurementMsg_Construct(TvMeasurementMsg* msg, z64f value, zBool valid, zAlloc) {
  if (!msg) return zERROR_PARAMETER;
  *msg = nullptr;
  auto* obj = new (std::nothrow) MeasurementObject();
  if (!obj) return zERROR_MEMORY;
  obj->value = value;
  obj->valid = valid != 0;
  *msg = obj;
  return zOK;
}

zBool TvMeasurementMsg_Is(zObject msg) { return As<MeasurementObject>(msg) != nullptr; }

z64f TvMeasurementMsg_Value(TvMeasurementMsg msg) {
  auto* m = As<MeasurementObject>(msg);
  return m ? m->value : z64F_NULL;
}

zBool TvMeasurementMsg_IsValid(TvMeasurementMsg msg) {
  auto* m = As<MeasurementObject>(msg);
  return m && m->valid;
}

zBool TvMeasurementMsg_HasPosition(TvMeasurementMsg msg) {
  auto* m = As<MeasurementObject>(msg);
  return m && m->hasPosition;
}

zStatus TvMeasurementMsg_Position(TvMeasurementMsg msg, zPoint3d64f* position) {
  MeasurementObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  if (!position) return zERROR_PARAMETER;
  if (!m->hasPosition) return zFAIL;
  *position = m->position;
  return zOK;
}

zStatus TvMeasurementMsg_SetPosition(TvMeasurementMsg msg, const zPoint3d64f* position) {
  MeasurementObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->hasPosition = position != nullptr;
  m->position = position ? *position : zPoint3d64f{};
  return zOK;
}
