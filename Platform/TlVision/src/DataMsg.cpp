// Fields every data message has: stamp (time, encoder) and the optional bounding box.
#include "MessageObjects.h"

using tlvision::As;
using tlvision::DataMsgObject;
using tlvision::Resolve;

// Returns the data type fixed by the message's concrete kind. For example, a ProfileObject answers
// RawProfile. A null handle or an object that is not a data message answers 0.
z32s TvDataMsg_DataType(zObject msg) {
  auto* m = As<DataMsgObject>(msg);
  return m ? static_cast<z32s>(m->dataType) : 0;
}

zBool TvDataMsg_Is(zObject msg) { return As<DataMsgObject>(msg) != nullptr; }

// Getters fall back to 0 for a null handle or another kind, so a zero time cannot be told apart
// from a bad handle.
z64u TvDataMsg_Time(TvDataMsg msg) {
  auto* m = As<DataMsgObject>(msg);
  return m ? m->stamp.time : 0;
}

// Setters go through Resolve, unlike the getters: a null handle gives zFAIL, another kind gives
// zERROR_TYPE, and the stamp is untouched.
zStatus TvDataMsg_SetTime(TvDataMsg msg, z64u time) {
  DataMsgObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->stamp.time = time;
  return zOK;
}

z64s TvDataMsg_Encoder(TvDataMsg msg) {
  auto* m = As<DataMsgObject>(msg);
  return m ? m->stamp.encoder : 0;
}

zStatus TvDataMsg_SetEncoder(TvDataMsg msg, z64s encoder) {
  DataMsgObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->stamp.encoder = encoder;
  return zOK;
}

// The pointer addresses the message's own stamp, so it must not outlive the message. It is null
// for a null handle or another kind.
const TvStamp* TvDataMsg_Stamp(TvDataMsg msg) {
  auto* m = As<DataMsgObject>(msg);
  return m ? &m->stamp : nullptr;
}

zStatus TvDataMsg_SetStamp(TvDataMsg msg, const TvStamp* stamp) {
  DataMsgObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  // The handle is checked first, so a bad handle with a null stamp reports the handle's status
  // rather than zERROR_PARAMETER.
  if (!stamp) return zERROR_PARAMETER;
  m->stamp = *stamp;
  return zOK;
}

zBool TvDataMsg_HasBoundingBox(TvDataMsg msg) { return tlvision::HasOptional(msg, &DataMsgObject::box); }

zStatus TvDataMsg_BoundingBox(TvDataMsg msg, zRect3d64f* box) {
  return tlvision::GetOptional(msg, &DataMsgObject::box, box);
}

// A null box removes any stored box, after which HasBoundingBox answers false and BoundingBox
// answers zFAIL.
zStatus TvDataMsg_SetBoundingBox(TvDataMsg msg, const zRect3d64f* box) {
  return tlvision::SetOptional(msg, &DataMsgObject::box, box);
}
