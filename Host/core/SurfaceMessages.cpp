/*
 * Converts between surface messages and the host's surface images. SurfaceViewOfMessage checks a
 * message's type, size and planes and points into its arrays. SurfaceFromMessage copies that view.
 * MessageFromSurface builds a message through NewSurfaceMessage and copies samples into the
 * buffers it fills in. Both local helpers check a plane's item type and dimensions before handing
 * out its data pointer.
 */
#include "SurfaceMessages.h"

#include <cstring>
#include <string>

#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

#include "HostError.h"

namespace TlPryx {
namespace {

// The samples of a message's plane, checked against its size.
const void* PlaneOf(zArray2 array, zType type, size_t width, size_t length, const char* what) {
  // A null array fails here through short-circuiting, before any call is made on it.
  if (!array || zArray2_ItemType(array) != type || zArray2_Cols(array) != width || zArray2_Rows(array) != length)
    throw HostError(std::string("the surface message's ") + what + " do not match its size");
  const void* data = zArray2_Data(array);
  if (!data) throw HostError(std::string("the surface message has no ") + what);
  return data;
}

// The samples of a new message's array, checked against the size it was made for.
void* PlaneData(zArray2 array, zType type, size_t width, size_t length) {
  void* data = array ? zArray2_Data(array) : nullptr;
  if (!data || zArray2_ItemType(array) != type || zArray2_Cols(array) != width || zArray2_Rows(array) != length)
    throw HostError("a new surface message has arrays of another size");
  return data;
}

} // namespace

SurfaceView SurfaceViewOfMessage(zObject message) {
  if (!TvSurfaceMsg_Is(message)) throw HostError("the message is not a surface");
  SurfaceView surface;
  const size_t width = TvSurfaceMsg_Width(message);
  const size_t length = TvSurfaceMsg_Length(message);
  // SurfaceView holds 32-bit sizes, so a larger message is refused rather than narrowed.
  if (width > UINT32_MAX || length > UINT32_MAX) throw HostError("the surface message is too large");
  surface.width = static_cast<uint32_t>(width);
  surface.length = static_cast<uint32_t>(length);
  const zPoint3d64f offset = TvSurfaceMsg_Offset(message);
  const zPoint3d64f scale = TvSurfaceMsg_Scale(message);
  surface.offset = {offset.x, offset.y, offset.z};
  surface.scale = {scale.x, scale.y, scale.z};
  // An empty surface returns with empty spans; its point type and planes are not checked.
  if (surface.PointCount() == 0) return surface;
  if (TvSurfaceMsg_PointType(message) != z16s_Type())
    throw HostError("the surface message holds heights of another type than 16-bit counts");
  surface.heights = {static_cast<const int16_t*>(
                         PlaneOf(TvSurfaceMsg_PointsArray(message, 0), z16s_Type(), width, length, "heights")),
                     surface.PointCount()};
  // Without intensities the span stays empty, which HasIntensity reads as having none.
  if (TvSurfaceMsg_HasIntensity(message))
    surface.intensities = {static_cast<const uint8_t*>(PlaneOf(TvSurfaceMsg_IntensityArray(message, 0), z8u_Type(),
                                                               width, length, "intensities")),
                           surface.PointCount()};
  return surface;
}

SurfaceImage SurfaceFromMessage(zObject message) {
  const SurfaceView view = SurfaceViewOfMessage(message);
  SurfaceImage surface;
  surface.width = view.width;
  surface.length = view.length;
  surface.offset = view.offset;
  surface.scale = view.scale;
  // The copy owns its samples, so unlike the view it stays valid after the message is gone.
  surface.heights.assign(view.heights.begin(), view.heights.end());
  surface.intensities.assign(view.intensities.begin(), view.intensities.end());
  return surface;
}

Tl::Object NewSurfaceMessage(const SurfaceLayout& layout, zAlloc alloc, SurfaceBuffers& buffers) {
  Tl::Object message;
  const zStatus status =
      TvSurfaceMsg_Construct(message.Out(), z16s_Type(), layout.width, layout.length, layout.intensity ? 1 : 0, alloc);
  if (status != zOK) throw HostError("cannot make a surface message (status " + std::to_string(status) + ")");
  if (TvSurfaceMsg_SetOffset(message.Get(), {layout.offset[0], layout.offset[1], layout.offset[2]}) != zOK ||
      TvSurfaceMsg_SetScale(message.Get(), {layout.scale[0], layout.scale[1], layout.scale[2]}) != zOK ||
      TvSurfaceMsg_SetPixelFormat(message.Get(), 1) != zOK)
    throw HostError("cannot set up a surface message");
  // Cleared first so that an empty layout leaves both pointers null; MessageFromSurface tests them
  // before copying.
  buffers = {};
  if (size_t{layout.width} * layout.length == 0) return message;
  buffers.heights = static_cast<int16_t*>(
      PlaneData(TvSurfaceMsg_PointsArray(message.Get(), 0), z16s_Type(), layout.width, layout.length));
  // The intensity pointer stays null unless the layout asks for intensities.
  if (layout.intensity)
    buffers.intensities = static_cast<uint8_t*>(
        PlaneData(TvSurfaceMsg_IntensityArray(message.Get(), 0), z8u_Type(), layout.width, layout.length));
  return message;
}

Tl::Object MessageFromSurface(const SurfaceImage& surface, zAlloc alloc) {
  // Checked before any message is made, because the copies below take the vectors' sizes as the
  // length to write into planes of width * length samples.
  if (surface.heights.size() != surface.PointCount() ||
      (surface.HasIntensity() && surface.intensities.size() != surface.PointCount()))
    throw HostError("the surface's data does not match its size");
  SurfaceLayout layout;
  layout.width = surface.width;
  layout.length = surface.length;
  layout.intensity = surface.HasIntensity();
  layout.offset = surface.offset;
  layout.scale = surface.scale;
  SurfaceBuffers buffers;
  Tl::Object message = NewSurfaceMessage(layout, alloc, buffers);
  // Heights take two bytes each, intensities one; a null buffer means an empty surface and nothing
  // to copy.
  if (buffers.heights) std::memcpy(buffers.heights, surface.heights.data(), surface.heights.size() * sizeof(int16_t));
  if (buffers.intensities) std::memcpy(buffers.intensities, surface.intensities.data(), surface.intensities.size());
  return message;
}

} // namespace TlPryx
