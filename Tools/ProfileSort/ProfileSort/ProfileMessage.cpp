/*
 * Turns a raw profile message into a sot record or into the geometry a surface set-up needs, after
 * checking the message kind and throwing zERROR_PARAMETER with the caller's origin otherwise.
 */
#include "ProfileMessage.h"

#include <Tl/Exception.h>
#include <TlVision/TlVision.h>

namespace Nd::Tools {

Sot::Record ReadProfileRecord(zObject msg, const char* origin) {
  if (!TvProfileMsg_Is(msg)) TL_THROW(zERROR_PARAMETER, origin);
  const size_t count = TvProfileMsg_PointCount(msg);
  const zPoint3d64f offset = TvProfileMsg_Offset(msg);
  const zPoint3d64f scale = TvProfileMsg_Scale(msg);
  Sot::Record record;
  record.time = TvDataMsg_Time(msg);
  record.encoder = TvDataMsg_Encoder(msg);
  record.offsetX = offset.x;
  record.scaleX = scale.x;
  record.offsetZ = offset.z;
  record.scaleZ = scale.z;
  // The spans borrow the message's buffers, so the record must not outlive msg; intensities stay
  // empty when the message has none.
  record.points = {TvProfileMsg_Points(msg), count};
  if (TvProfileMsg_HasIntensity(msg)) record.intensities = {TvProfileMsg_Intensity(msg), count};
  return record;
}

ProfileGeometry ReadProfileGeometry(zObject msg, const char* origin) {
  if (!TvProfileMsg_Is(msg)) TL_THROW(zERROR_PARAMETER, origin);
  return {TvProfileMsg_HasIntensity(msg) != 0, TvProfileMsg_Offset(msg), TvProfileMsg_Scale(msg)};
}

} // namespace Nd::Tools
