/*
 * Reads a 16-bit signed height TIFF, and an 8-bit intensity TIFF beside it if one exists, into
 * buffers that a caller's function allocates only after both files pass their checks. Plane opens
 * one file and refuses it unless it is a single-sample, stripped plane of the expected type, with
 * a bounded size whose bytes the file can hold. Plane::ReadInto then fills the caller's buffer row
 * by row. ReadSurfaceTiffInto also takes scale and offset from the GeoTIFF tags and maps a null
 * value declared in the file to kNullHeight. ReadSurfaceTiff wraps it with vectors it owns.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <NdZykHelper/TiffClaim.h>
#include <zApi/zSystemPath.h>
#include <utility>
#include <vector>

#include "HostError.h"
#include "SurfaceTiff.h"
#include "TiffSupport.h"
#include "os/HostOs.h"

namespace TlPryx {
namespace {

// Surfaces the host reads are sensor-sized; anything larger is a wrong file, not a surface.
constexpr uint64_t kMaxPoints = uint64_t{1} << 28;

// Parses the number after the first "NullValue=" in the image description: "NullValue=-32768"
// gives -32768.0. A missing description or marker, no digits, or an out-of-range value gives
// nothing.
std::optional<double> ParseNullValue(TIFF* tif) {
  const char* description = nullptr;
  if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) != 1 || !description) return std::nullopt;
  const char* at = std::strstr(description, "NullValue=");
  if (!at) return std::nullopt;
  at += std::strlen("NullValue=");
  char* end = nullptr;
  // Cleared so that an ERANGE left over from an earlier call is not taken for strtod's.
  errno = 0;
  const double value = std::strtod(at, &end);
  if (end == at || errno == ERANGE) return std::nullopt;
  return value;
}

// One plane of samples, opened and checked against the bytes its file holds; its rows are read
// later, straight into the buffer that keeps them.
// What a TIFF holds, for a refusal: "32-bit floating-point samples".
std::string SamplesText(uint16_t samplesPerPixel, uint16_t bits, uint16_t format) {
  const char* kind = format == SAMPLEFORMAT_IEEEFP ? "floating-point"
                     : format == SAMPLEFORMAT_INT  ? "signed"
                     : format == SAMPLEFORMAT_UINT ? "unsigned"
                                                   : "other";
  std::string text = std::to_string(bits) + "-bit " + kind + " samples";
  if (samplesPerPixel != 1) text += ", " + std::to_string(samplesPerPixel) + " a pixel";
  return text;
}

// Sample fixes the accepted depth: int16_t needs 16 bits per sample, uint8_t needs 8.
template <class Sample>
class Plane {
public:
  // `hint`: what to do with a file of another kind, added to its refusal.
  Plane(std::filesystem::path file, uint16_t format, const char* what, const char* hint = "") : file_(std::move(file)) {
    // The options send libtiff's errors to diagnostics_, so each refusal below can quote the last
    // one, or its fallback text when there is none.
    tif_.reset(Os::OpenTiff(file_, "r", diagnostics_.Options()));
    if (!tif_) throw HostError("cannot read " + Quoted(zApi::PathText(file_)) + ": " + diagnostics_.Reason("not a TIFF file"));
    uint16_t samplesPerPixel = 1, bitsPerSample = 0, sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetField(tif_.get(), TIFFTAG_IMAGEWIDTH, &width_);
    TIFFGetField(tif_.get(), TIFFTAG_IMAGELENGTH, &length_);
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    // For example, a 16-bit unsigned file read as Plane<int16_t> fails here on the sample format
    // alone.
    if (samplesPerPixel != 1 || bitsPerSample != sizeof(Sample) * 8 || sampleFormat != format)
      throw HostError(Quoted(zApi::PathText(file_)) + " is not " + what + " (it holds " +
                      SamplesText(samplesPerPixel, bitsPerSample, sampleFormat) + ")" + hint);
    if (TIFFIsTiled(tif_.get())) throw HostError(Quoted(zApi::PathText(file_)) + " is not " + what + " (it is tiled)" + hint);
    // A missing width or length tag leaves 0 and is refused here. The product is taken in 64 bits,
    // so 65536 x 65536 is compared as 2^32 against kMaxPoints (2^28) instead of wrapping to 0.
    if (width_ == 0 || length_ == 0 || uint64_t{width_} * length_ > kMaxPoints)
      throw HostError(Quoted(zApi::PathText(file_)) + " has an unusable size " + std::to_string(width_) + " x " +
                      std::to_string(length_));
    // A row must be exactly width samples, since ReadInto puts row r at offset r * width with no
    // padding.
    if (static_cast<uint64_t>(TIFFScanlineSize64(tif_.get())) != uint64_t{width_} * sizeof(Sample))
      throw HostError(Quoted(zApi::PathText(file_)) + " is not " + what);
    // A size the bytes present cannot hold is refused before anything is allocated for it.
    uint32_t rowsPerStrip = length_;
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // The row count is clamped to 1..length, so the default for a missing tag becomes the image
    // length. TiffClaim::Problem weighs the full sample byte count against the file, and its text
    // completes the sentence "it ...".
    const Nd::ZykHelper::TiffClaim::Layout layout{false, std::clamp<uint32_t>(rowsPerStrip, 1, length_), 0, 0};
    if (const auto problem =
            Nd::ZykHelper::TiffClaim::Problem(tif_.get(), layout, uint64_t{width_} * length_ * sizeof(Sample)))
      throw HostError("cannot read " + Quoted(zApi::PathText(file_)) + ": it " + *problem);
  }
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;

  uint32_t Width() const { return width_; }
  uint32_t Length() const { return length_; }
  TIFF* Tiff() const { return tif_.get(); }

  // Reads every row into `out`, Width() * Length() samples.
  void ReadInto(Sample* out) {
    // Rows are read in order from 0, as scanline reading of compressed strips needs.
    for (uint32_t r = 0; r < length_; ++r)
      if (TIFFReadScanline(tif_.get(), out + static_cast<size_t>(r) * width_, r, 0) != 1)
        throw HostError("cannot read row " + std::to_string(r) + " of " + Quoted(zApi::PathText(file_)) + ": " +
                        diagnostics_.Reason("read failed"));
  }

private:
  std::filesystem::path file_;
  TiffDiagnostics diagnostics_; // outlives the handle
  TiffPtr tif_;
  uint32_t width_ = 0, length_ = 0;
};

} // namespace

// `make` is called once, after both files pass their checks. It must return room for width *
// length heights, and for as many intensities when layout.intensity is set.
void ReadSurfaceTiffInto(const std::filesystem::path& file,
                         const std::function<SurfaceBuffers(const SurfaceLayout&)>& make) {
  Plane<int16_t> heights(file, SAMPLEFORMAT_INT, "a 16-bit signed surface TIFF",
                         "; the surface data load tool (ZykAppSurfaceDataLoad) reads other TIFF, srf, sur and pcd "
                         "files as a job's first step, its \"Surface\" output the input of the next");
  SurfaceLayout layout;
  layout.width = heights.Width();
  layout.length = heights.Length();
  const auto scale = GetDoubleTag(heights.Tiff(), kTagModelPixelScale);
  const auto tiepoint = GetDoubleTag(heights.Tiff(), kTagModelTiepoint);
  // The offset is the model point of the tiepoint (values 3 to 5). `tagged` holds only when both
  // tags carry enough values.
  if (scale && scale->size() >= 3) layout.scale = {(*scale)[0], (*scale)[1], (*scale)[2]};
  if (tiepoint && tiepoint->size() >= 6) layout.offset = {(*tiepoint)[3], (*tiepoint)[4], (*tiepoint)[5]};
  layout.tagged = scale && scale->size() >= 3 && tiepoint && tiepoint->size() >= 6;
  const std::optional<double> nullValue = ParseNullValue(heights.Tiff());

  const std::filesystem::path intensityFile = IntensityPathFor(file);
  std::error_code error;
  std::optional<Plane<uint8_t>> intensity;
  // With the error_code form, a path whose existence cannot be checked counts as having no
  // intensity file, instead of throwing.
  if (std::filesystem::exists(intensityFile, error)) {
    intensity.emplace(intensityFile, SAMPLEFORMAT_UINT, "an 8-bit intensity TIFF");
    if (intensity->Width() != layout.width || intensity->Length() != layout.length)
      throw HostError(Quoted(zApi::PathText(intensityFile)) + " does not match the size of " + Quoted(zApi::PathText(file)));
    layout.intensity = true;
  }

  // Both files are checked: only now is memory taken for their samples.
  const SurfaceBuffers buffers = make(layout);
  heights.ReadInto(buffers.heights);
  // The value is mapped only if it is an integer in int16 range and differs from kNullHeight.
  // NullValue=-9999 turns each -9999 into kNullHeight, while 1.5 or 40000 leaves the heights as
  // read.
  if (nullValue && *nullValue != kNullHeight && std::nearbyint(*nullValue) == *nullValue && *nullValue >= -32768.0 &&
      *nullValue <= 32767.0) {
    const auto fileNull = static_cast<int16_t>(*nullValue);
    int16_t* const end = buffers.heights + static_cast<size_t>(layout.width) * layout.length;
    for (int16_t* h = buffers.heights; h != end; ++h)
      if (*h == fileNull) *h = kNullHeight;
  }
  // buffers.intensities is only requested when layout.intensity is set, which happens just when
  // this plane was opened.
  if (intensity) intensity->ReadInto(buffers.intensities);
}

SurfaceImage ReadSurfaceTiff(const std::filesystem::path& file) {
  SurfaceImage surface;
  // The lambda sizes the owned vectors from the checked layout. Without an intensity file,
  // intensities stays empty and a null pointer is handed back.
  ReadSurfaceTiffInto(file, [&](const SurfaceLayout& layout) {
    surface.width = layout.width;
    surface.length = layout.length;
    surface.offset = layout.offset;
    surface.scale = layout.scale;
    surface.heights.resize(surface.PointCount());
    if (layout.intensity) surface.intensities.resize(surface.PointCount());
    return SurfaceBuffers{surface.heights.data(), layout.intensity ? surface.intensities.data() : nullptr};
  });
  return surface;
}

} // namespace TlPryx
