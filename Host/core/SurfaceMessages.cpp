#include "SurfaceMessages.h"

#include <cstring>
#include <string>

#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

#include "HostError.h"

namespace TlPryx {
namespace {

void CopyPlane(zArray2 array, zType type, size_t width, size_t length, void* out, const char* what) {
  if (!array || zArray2_ItemType(array) != type || zArray2_Cols(array) != width || zArray2_Rows(array) != length)
    throw HostError(std::string("the surface message's ") + what + " do not match its size");
  const void* data = zArray2_Data(array);
  if (!data) throw HostError(std::string("the surface message has no ") + what);
  std::memcpy(out, data, width * length * type->size);
}

void FillPlane(zArray2 array, const void* data, size_t bytes) {
  void* target = zArray2_Data(array);
  if (!target || zArray2_Rows(array) * zArray2_Cols(array) * zArray2_ItemType(array)->size != bytes)
    throw HostError("a new surface message has arrays of another size");
  std::memcpy(target, data, bytes);
}

} // namespace

SurfaceImage SurfaceFromMessage(zObject message) {
  if (!TvSurfaceMsg_Is(message)) throw HostError("the message is not a surface");
  SurfaceImage surface;
  const size_t width = TvSurfaceMsg_Width(message);
  const size_t length = TvSurfaceMsg_Length(message);
  if (width > UINT32_MAX || length > UINT32_MAX) throw HostError("the surface message is too large");
  surface.width = static_cast<uint32_t>(width);
  surface.length = static_cast<uint32_t>(length);
  const zPoint3d64f offset = TvSurfaceMsg_Offset(message);
  const zPoint3d64f scale = TvSurfaceMsg_Scale(message);
  surface.offset = {offset.x, offset.y, offset.z};
  surface.scale = {scale.x, scale.y, scale.z};
  if (surface.PointCount() == 0) return surface;
  if (TvSurfaceMsg_PointType(message) != z16s_Type())
    throw HostError("the surface message holds heights of another type than 16-bit counts");
  surface.heights.resize(surface.PointCount());
  CopyPlane(TvSurfaceMsg_PointsArray(message, 0), z16s_Type(), width, length, surface.heights.data(), "heights");
  if (TvSurfaceMsg_HasIntensity(message)) {
    surface.intensities.resize(surface.PointCount());
    CopyPlane(TvSurfaceMsg_IntensityArray(message, 0), z8u_Type(), width, length, surface.intensities.data(),
              "intensities");
  }
  return surface;
}

Tl::Object MessageFromSurface(const SurfaceImage& surface, zAlloc alloc) {
  if (surface.heights.size() != surface.PointCount() ||
      (surface.HasIntensity() && surface.intensities.size() != surface.PointCount()))
    throw HostError("the surface's data does not match its size");
  Tl::Object message;
  const zStatus status = TvSurfaceMsg_Construct(message.Out(), z16s_Type(), surface.width, surface.length,
                                                surface.HasIntensity() ? 1 : 0, alloc);
  if (status != zOK) throw HostError("cannot make a surface message (status " + std::to_string(status) + ")");
  if (TvSurfaceMsg_SetOffset(message.Get(), {surface.offset[0], surface.offset[1], surface.offset[2]}) != zOK ||
      TvSurfaceMsg_SetScale(message.Get(), {surface.scale[0], surface.scale[1], surface.scale[2]}) != zOK ||
      TvSurfaceMsg_SetPixelFormat(message.Get(), 1) != zOK)
    throw HostError("cannot set up a surface message");
  if (surface.PointCount() == 0) return message;
  FillPlane(TvSurfaceMsg_PointsArray(message.Get(), 0), surface.heights.data(), surface.heights.size() * sizeof(int16_t));
  if (surface.HasIntensity())
    FillPlane(TvSurfaceMsg_IntensityArray(message.Get(), 0), surface.intensities.data(), surface.intensities.size());
  return message;
}

} // namespace TlPryx
