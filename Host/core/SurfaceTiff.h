// Surfaces as TIFF files: heights as 16-bit signed samples with the GeoTIFF ModelPixelScale and
// ModelTiepoint tags and "NullValue=-32768" in the description (the surface data load tool reads these
// back); intensities as a separate 8-bit file with the same tags.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "SurfaceImage.h"

namespace TlPryx {

std::vector<uint8_t> EncodeSurfaceTiff(const SurfaceImage& surface);
std::vector<uint8_t> EncodeIntensityTiff(const SurfaceImage& surface); // needs intensities

// The intensity file written beside a surface file: "a/S_0.tif" -> "a/S_0.intensity.tif".
std::filesystem::path IntensityPathFor(const std::filesystem::path& surfaceFile);

// Reads a 16-bit signed surface TIFF with its tags; heights equal to the file's NullValue become
// -32768. The intensity file beside it, when present, is read too.
SurfaceImage ReadSurfaceTiff(const std::filesystem::path& file);

} // namespace TlPryx
