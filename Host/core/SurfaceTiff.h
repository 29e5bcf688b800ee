// Surfaces as TIFF files: heights as 16-bit signed samples with the GeoTIFF ModelPixelScale and
// ModelTiepoint tags and "NullValue=-32768" in the description (the surface data load tool reads these
// back); intensities as a separate 8-bit file with the same tags.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "SurfaceImage.h"

namespace TlPryx {

class ByteSink;

// Strip by strip into `sink`, as they are encoded; `rows` hears of each strip.
void WriteSurfaceTiff(const SurfaceView& surface, ByteSink& sink, const RowsWritten& rows = {});
void WriteIntensityTiff(const SurfaceView& surface, ByteSink& sink, const RowsWritten& rows = {}); // needs intensities
// The same bytes, whole.
std::vector<uint8_t> EncodeSurfaceTiff(const SurfaceImage& surface);
std::vector<uint8_t> EncodeIntensityTiff(const SurfaceImage& surface);

// The intensity file written beside a surface file: "a/S_0.tif" -> "a/S_0.intensity.tif".
std::filesystem::path IntensityPathFor(const std::filesystem::path& surfaceFile);

// Reads a 16-bit signed surface TIFF with its tags; heights equal to the file's NullValue become
// -32768. The intensity file beside it, when present, is read too.
SurfaceImage ReadSurfaceTiff(const std::filesystem::path& file);

// What ReadSurfaceTiffInto knows once both files are checked, before any sample is read.
struct SurfaceLayout {
  uint32_t width = 0;
  uint32_t length = 0;
  bool intensity = false; // an intensity file of the same size is beside it
  std::array<double, 3> offset{0.0, 0.0, 0.0};
  std::array<double, 3> scale{1.0, 1.0, 1.0};
  bool tagged = false; // the file gave both the scale and the offset; else the defaults above stand in
};
// Where the samples go: width * length heights, and as many intensities when there are.
struct SurfaceBuffers {
  int16_t* heights = nullptr;
  uint8_t* intensities = nullptr;
};
// The same read, into buffers that `make` provides once the layout is known (a message's arrays, say),
// so that the samples are held once.
void ReadSurfaceTiffInto(const std::filesystem::path& file,
                         const std::function<SurfaceBuffers(const SurfaceLayout&)>& make);

} // namespace TlPryx
