// Measurements: one value, its validity and an optional position.
#include "MessageObjects.h"

using tlvision::Field;
using tlvision::MeasurementObject;

zStatus TvMeasurementMsg_Construct(TvMeasurementMsg* msg, z64f value, zBool valid, zAlloc) {
  // Any non-zero valid argument is stored as true. The allocator argument is ignored.
  return tlvision::Make<MeasurementObject>(msg, [&](MeasurementObject& obj) {
    obj.value = value;
    obj.valid = valid != 0;
    return zOK;
  });
}

zBool TvMeasurementMsg_Is(zObject msg) { return tlvision::As<MeasurementObject>(msg) != nullptr; }

// A bad handle answers z64F_NULL, the same value an unset measurement holds, rather than 0.
z64f TvMeasurementMsg_Value(TvMeasurementMsg msg) { return Field(msg, &MeasurementObject::value, z64F_NULL); }

// A null or wrong-kind handle reads as not valid.
zBool TvMeasurementMsg_IsValid(TvMeasurementMsg msg) { return Field(msg, &MeasurementObject::valid); }

zBool TvMeasurementMsg_HasPosition(TvMeasurementMsg msg) {
  return tlvision::HasOptional(msg, &MeasurementObject::position);
}

zStatus TvMeasurementMsg_Position(TvMeasurementMsg msg, zPoint3d64f* position) {
  return tlvision::GetOptional(msg, &MeasurementObject::position, position);
}

zStatus TvMeasurementMsg_SetPosition(TvMeasurementMsg msg, const zPoint3d64f* position) {
  // A null position removes any stored one, after which HasPosition answers false.
  return tlvision::SetOptional(msg, &MeasurementObject::position, position);
}
