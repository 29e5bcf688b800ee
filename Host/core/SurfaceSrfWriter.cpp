/*
 * Writes a surface in srf form by handing its view to the support library's WriteSrf, which passes
 * back encoded blocks. Each block goes to the sink and, when a callback is given, becomes a row
 * count for progress. Argument errors from the library are rethrown as HostError.
 */
#include "SurfaceSrf.h"

#include <algorithm>
#include <stdexcept>
#include <NdZykHelper/SrfFormat.h>

#include "ByteSink.h"
#include "HostError.h"

namespace TlPryx {

void WriteSurfaceSrf(const SurfaceView& surface, ByteSink& sink, const RowsWritten& rows) {
  Nd::ZykHelper::SrfImage image;
  image.width = surface.width;
  image.length = surface.length;
  image.offset = {surface.offset[0], surface.offset[1], surface.offset[2]};
  image.scale = {surface.scale[0], surface.scale[1], surface.scale[2]};
  image.heights = surface.heights;
  image.intensities = surface.intensities;
  try {
    // The samples' bytes, as the file holds them; the header and the checksum count for nothing.
    const uint64_t samples = uint64_t{surface.heights.size()} * 2 + surface.intensities.size();
    // The sink may already hold bytes; progress counts only what this call appends.
    const uint64_t start = sink.Size();
    Nd::ZykHelper::WriteSrf(image, [&](std::span<const uint8_t> bytes) {
      sink.Append(bytes);
      if (!rows || samples == 0) return;
      // Clamped because the header and checksum pass through here too. With 15000 sample bytes and
      // a length of 50, 7500 bytes done reports row 25, and anything past 15000 reports 50.
      const uint64_t done = std::min(sink.Size() - start, samples);
      rows(static_cast<uint32_t>(static_cast<double>(done) / static_cast<double>(samples) * surface.length));
    });
  } catch (const std::invalid_argument& e) {
    throw HostError(std::string("cannot write the surface as srf: ") + e.what());
  }
}

std::vector<uint8_t> EncodeSurfaceSrf(const SurfaceImage& surface) {
  MemorySink sink;
  // Written through a memory sink without a progress callback, so the whole encoding comes back as
  // one vector.
  WriteSurfaceSrf(surface.View(), sink);
  return sink.Take();
}

} // namespace TlPryx
