#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "SurfaceTiff.h"
#include "TiffSupport.h"
#include "os/HostOs.h"

namespace TlPryx {
namespace {

// Surfaces the host reads are sensor-sized; anything larger is a wrong file, not a surface.
constexpr uint64_t kMaxPoints = uint64_t{1} << 28;

struct Plane {
  uint32_t width = 0;
  uint32_t length = 0;
  std::vector<uint8_t> samples;
  std::optional<std::vector<double>> scale;
  std::optional<std::vector<double>> tiepoint;
  std::optional<double> nullValue;
};

std::optional<double> ParseNullValue(TIFF* tif) {
  const char* description = nullptr;
  if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) != 1 || !description) return std::nullopt;
  const char* at = std::strstr(description, "NullValue=");
  if (!at) return std::nullopt;
  at += std::strlen("NullValue=");
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(at, &end);
  if (end == at || errno == ERANGE) return std::nullopt;
  return value;
}

Plane ReadPlane(const std::filesystem::path& file, uint16_t bits, uint16_t format, const char* what) {
  TiffDiagnostics diagnostics;
  TiffPtr tif(Os::OpenTiff(file, "r", diagnostics.Options()));
  if (!tif) throw HostError("cannot read " + Quoted(zApi::PathText(file)) + ": " + diagnostics.Reason("not a TIFF file"));

  Plane plane;
  uint16_t samplesPerPixel = 1, bitsPerSample = 0, sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &plane.width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &plane.length);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  if (samplesPerPixel != 1 || bitsPerSample != bits || sampleFormat != format || TIFFIsTiled(tif.get()))
    throw HostError(Quoted(zApi::PathText(file)) + " is not " + what);
  if (plane.width == 0 || plane.length == 0 || uint64_t{plane.width} * plane.length > kMaxPoints)
    throw HostError(Quoted(zApi::PathText(file)) + " has an unusable size " + std::to_string(plane.width) + " x " +
                    std::to_string(plane.length));

  const size_t rowBytes = static_cast<size_t>(plane.width) * bits / 8;
  if (static_cast<size_t>(TIFFScanlineSize64(tif.get())) != rowBytes)
    throw HostError(Quoted(zApi::PathText(file)) + " is not " + what);
  plane.samples.resize(rowBytes * plane.length);
  for (uint32_t r = 0; r < plane.length; ++r) {
    if (TIFFReadScanline(tif.get(), plane.samples.data() + r * rowBytes, r, 0) != 1)
      throw HostError("cannot read row " + std::to_string(r) + " of " + Quoted(zApi::PathText(file)) + ": " +
                      diagnostics.Reason("read failed"));
  }
  plane.scale = GetDoubleTag(tif.get(), kTagModelPixelScale);
  plane.tiepoint = GetDoubleTag(tif.get(), kTagModelTiepoint);
  plane.nullValue = ParseNullValue(tif.get());
  return plane;
}

} // namespace

SurfaceImage ReadSurfaceTiff(const std::filesystem::path& file) {
  Plane heights = ReadPlane(file, 16, SAMPLEFORMAT_INT, "a 16-bit signed surface TIFF");
  SurfaceImage surface;
  surface.width = heights.width;
  surface.length = heights.length;
  surface.heights.resize(surface.PointCount());
  std::memcpy(surface.heights.data(), heights.samples.data(), heights.samples.size());
  if (heights.scale && heights.scale->size() >= 3) surface.scale = {(*heights.scale)[0], (*heights.scale)[1], (*heights.scale)[2]};
  if (heights.tiepoint && heights.tiepoint->size() >= 6)
    surface.offset = {(*heights.tiepoint)[3], (*heights.tiepoint)[4], (*heights.tiepoint)[5]};
  if (heights.nullValue && *heights.nullValue != kNullHeight && std::nearbyint(*heights.nullValue) == *heights.nullValue &&
      *heights.nullValue >= -32768.0 && *heights.nullValue <= 32767.0) {
    const auto fileNull = static_cast<int16_t>(*heights.nullValue);
    for (int16_t& h : surface.heights)
      if (h == fileNull) h = kNullHeight;
  }

  const std::filesystem::path intensityFile = IntensityPathFor(file);
  std::error_code error;
  if (std::filesystem::exists(intensityFile, error)) {
    Plane intensity = ReadPlane(intensityFile, 8, SAMPLEFORMAT_UINT, "an 8-bit intensity TIFF");
    if (intensity.width != surface.width || intensity.length != surface.length)
      throw HostError(Quoted(zApi::PathText(intensityFile)) + " does not match the size of " + Quoted(zApi::PathText(file)));
    surface.intensities = std::move(intensity.samples);
  }
  return surface;
}

} // namespace TlPryx
