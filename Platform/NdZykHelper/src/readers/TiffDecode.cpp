// TIFF height maps and point clouds through libtiff: striped or tiled, any codec libtiff has (deflate
// and LZW among them), one plane of contiguous samples.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#include <tiffio.h>
#include <zApi/zType.h>

#include "DecodeSupport.h"

namespace Nd::ZykHelper {

namespace {

using namespace detail;

// No codec libtiff has expands its input more than this (deflate reaches about 1032, LZW about 2700),
// so a file claiming more samples than its data could hold is refused before the allocation.
constexpr uint64_t kMaxExpansion = 4096;

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// libtiff's messages for one handle, kept to say why it failed.
class Diagnostics {
public:
  Diagnostics() : options_(TIFFOpenOptionsAlloc()) {
    TIFFOpenOptionsSetErrorHandlerExtR(options_, &Diagnostics::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, &Diagnostics::OnWarning, this);
  }
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;
  ~Diagnostics() { TIFFOpenOptionsFree(options_); }
  TIFFOpenOptions* Options() const { return options_; }
  std::string Reason(const char* fallback) const { return last_.empty() ? fallback : last_; }

private:
  static int OnError(TIFF*, void* self, const char*, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    static_cast<Diagnostics*>(self)->last_ = text;
    return 1;
  }
  static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
  TIFFOpenOptions* options_;
  std::string last_;
};

// The samples of one image, pixel after pixel, row after row.
struct Samples {
  uint32_t width = 0, length = 0;
  uint16_t bits = 0, format = 0, perPixel = 0;
  std::string description;
  std::unique_ptr<uint8_t[]> data; // every byte written by the strips or tiles, so never zero-filled first
};

uint64_t SumOf(TIFF* tif, bool tiled) {
  uint64_t* counts = nullptr;
  if (TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || !counts) return 0;
  const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += std::min<uint64_t>(counts[i], uint64_t{1} << 40);
  return sum;
}

Samples ReadSamples(const std::string& path) {
  Diagnostics diagnostics;
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenExt(NativePath(path).c_str(), "r", diagnostics.Options()));
  if (!tif) Fail(zERROR_NOT_FOUND, "cannot be read as TIFF: " + diagnostics.Reason("not a TIFF file"));
  TIFF* t = tif.get();
  Samples s;
  uint16_t planar = PLANARCONFIG_CONTIG;
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &s.width) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &s.length) != 1)
    Malformed("has no image size");
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &s.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &s.perPixel);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  if (TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &s.format) != 1) s.format = SAMPLEFORMAT_UINT;
  const char* description = nullptr;
  if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &description) == 1 && description) s.description = description;
  if (s.perPixel > 1 && planar != PLANARCONFIG_CONTIG) Fail(zERROR_UNSUPPORTED, "has separate sample planes");
  if (s.bits != 16 && s.bits != 32) Fail(zERROR_UNSUPPORTED, "has " + std::to_string(s.bits) + "-bit samples");

  const uint64_t points = CheckedPoints(s.width, s.length);
  const uint64_t pixelBytes = uint64_t{s.perPixel} * s.bits / 8;
  const uint64_t total = points * pixelBytes;
  if (pixelBytes == 0 || total > kMaxPoints * 4) Malformed("claims more data than a surface holds");
  const bool tiled = TIFFIsTiled(t) != 0;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  const uint64_t stored = SumOf(t, tiled);
  const uint64_t limit = compression == COMPRESSION_NONE ? stored : stored * kMaxExpansion;
  if (limit < total)
    Malformed("claims " + std::to_string(s.width) + " x " + std::to_string(s.length) + " pixels but holds " +
              std::to_string(stored) + " bytes of data");

  s.data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(total));
  const size_t rowBytes = static_cast<size_t>(s.width * pixelBytes);
  if (!tiled) {
    uint32_t rowsPerStrip = s.length;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, s.length);
    const uint32_t strips = TIFFNumberOfStrips(t);
    for (uint32_t row = 0, strip = 0; row < s.length; row += rowsPerStrip, ++strip) {
      if (strip >= strips) Malformed("has fewer strips than rows");
      const uint32_t rows = std::min(rowsPerStrip, s.length - row);
      const auto want = static_cast<tmsize_t>(uint64_t{rows} * rowBytes);
      const tmsize_t got = TIFFReadEncodedStrip(t, strip, s.data.get() + uint64_t{row} * rowBytes, want);
      if (got != want)
        Malformed("is truncated or damaged in strip " + std::to_string(strip) + ": " + diagnostics.Reason("short strip"));
    }
  } else {
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileBytes = TIFFTileSize(t);
    if (tileWidth == 0 || tileLength == 0 || tileBytes <= 0 ||
        static_cast<uint64_t>(tileBytes) != uint64_t{tileWidth} * tileLength * pixelBytes)
      Malformed("has an unusable tile size");
    if (static_cast<uint64_t>(tileBytes) > total * 4 + (uint64_t{1} << 20)) Malformed("has tiles far larger than its image");
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    for (uint32_t y = 0; y < s.length; y += tileLength)
      for (uint32_t x = 0; x < s.width; x += tileWidth) {
        const uint32_t index = TIFFComputeTile(t, x, y, 0, 0);
        if (TIFFReadEncodedTile(t, index, tile.data(), tileBytes) != tileBytes)
          Malformed("is truncated or damaged in tile " + std::to_string(index) + ": " + diagnostics.Reason("short tile"));
        const uint32_t cols = std::min(tileWidth, s.width - x), rows = std::min(tileLength, s.length - y);
        for (uint32_t r = 0; r < rows; ++r)
          std::memcpy(s.data.get() + (uint64_t{y} + r) * rowBytes + uint64_t{x} * pixelBytes,
                      tile.data() + uint64_t{r} * tileWidth * pixelBytes, static_cast<size_t>(cols * pixelBytes));
      }
  }
  return s;
}

// "NullValue=" in the description, when it holds a number.
bool DescriptionNull(const std::string& description, double& value) {
  const size_t at = description.find("NullValue=");
  if (at == std::string::npos) return false;
  const std::string text = description.substr(at + 10, description.find('\n', at) - (at + 10));
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE) return false;
  value = v;
  return true;
}

template <class T> T SampleAt(const Samples& s, size_t index) {
  T v;
  std::memcpy(&v, s.data.get() + index * sizeof(T), sizeof(T));
  return v;
}

struct HeightScaling {
  double zOffset, zScale;
};

// The 32-bit samples of type T as 16-bit counts in `h`, and the offset and scale that give them back.
template <class T>
HeightScaling ToCounts(const Samples& s, bool isFloat, const zPoint3d64f& offset, const zPoint3d64f& scale,
                       double nullValue, int16_t* h) {
  const size_t n = static_cast<size_t>(s.width) * s.length;
  // One pass for the range of the valid samples, one for the counts; no copy of the samples.
  auto valueAt = [&](size_t i) { return static_cast<double>(SampleAt<T>(s, i)); };
  auto valid = [&](double v) { return std::isfinite(v) && v != nullValue; };
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (size_t i = 0; i < n; ++i) {
    const double v = valueAt(i);
    if (!valid(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // Counts: count = (raw - base) / step, z = zOffset + count * zScale.
  double base = 0, step = 1, zOffset = offset.z, zScale = scale.z;
  if (low <= high) {
    if (isFloat) {
      base = (low + high) / 2;
      step = high > low ? (high - low) / 65534.0 : 1.0;
      zOffset = offset.z + base;
      zScale = step;
    } else if (low < -32767 || high > 32767) {
      base = std::floor((low + high) / 2);
      step = std::ceil((high - low) / 65534.0);
      zOffset = offset.z + base * scale.z;
      zScale = scale.z * step;
    }
  } else if (isFloat) {
    zScale = 1.0;
  }
  // No step to divide by (one value beyond 16 bits everywhere): the counts are all 0 at the base.
  if (!(step > 0.0) || !std::isfinite(1.0 / step)) step = 1.0;
  if (isFloat && low <= high) zScale = step;
  const double inverse = 1.0 / step;
  for (size_t i = 0; i < n; ++i) {
    const double v = valueAt(i);
    h[i] = valid(v) ? static_cast<int16_t>(std::clamp(std::nearbyint((v - base) * inverse), -32767.0, 32767.0))
                    : z16S_NULL;
  }
  return {zOffset, zScale};
}

} // namespace

zStatus LoadTif16bits(std::string path, TlSurface& surface, zAlloc alloc) {
  return Guard(surface, true, [&] {
    const Samples s = ReadSamples(path);
    if (s.bits != 16 || s.perPixel != 1 || (s.format != SAMPLEFORMAT_UINT && s.format != SAMPLEFORMAT_INT))
      Fail(zERROR_UNSUPPORTED, "is not a 16-bit single-sample TIFF");
    double nullValue = 0;
    const bool hasNull = DescriptionNull(s.description, nullValue);
    Tl::Object heights = MakeArray2(z16s_Type(), s.length, s.width, alloc);
    auto* h = static_cast<int16_t*>(zArray2_Data(heights.Get()));
    const size_t n = static_cast<size_t>(s.width) * s.length;
    for (size_t i = 0; i < n; ++i) {
      const int32_t v = s.format == SAMPLEFORMAT_INT ? int32_t{SampleAt<int16_t>(s, i)} : int32_t{SampleAt<uint16_t>(s, i)};
      h[i] = (hasNull && v == nullValue) || v > 32767 ? z16S_NULL : static_cast<int16_t>(v);
    }
    CommitHeightMap(surface, std::move(heights), {}, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0});
  });
}

zStatus LoadTif32bits(const std::string& path, bool isFloat, const zPoint3d64f& offset, const zPoint3d64f& scale,
                      TlSurface& surface, zAlloc alloc, double nullValue) {
  return Guard(surface, true, [&] {
    const Samples s = ReadSamples(path);
    const bool formatOk = isFloat ? s.format == SAMPLEFORMAT_IEEEFP
                                  : (s.format == SAMPLEFORMAT_INT || s.format == SAMPLEFORMAT_UINT);
    if (s.bits != 32 || s.perPixel != 1 || !formatOk) Fail(zERROR_UNSUPPORTED, "is not a 32-bit single-sample TIFF of that type");
    Tl::Object heights = MakeArray2(z16s_Type(), s.length, s.width, alloc);
    auto* h = static_cast<int16_t*>(zArray2_Data(heights.Get()));
    const HeightScaling scaling =
        s.format == SAMPLEFORMAT_IEEEFP ? ToCounts<float>(s, isFloat, offset, scale, nullValue, h)
        : s.format == SAMPLEFORMAT_INT  ? ToCounts<int32_t>(s, isFloat, offset, scale, nullValue, h)
                                        : ToCounts<uint32_t>(s, isFloat, offset, scale, nullValue, h);
    const double zOffset = scaling.zOffset, zScale = scaling.zScale;
    CommitHeightMap(surface, std::move(heights), {}, {offset.x, offset.y, zOffset}, {scale.x, scale.y, zScale});
  });
}

zStatus LoadTifFloatRGB(std::string path, TlSurface& surface, zAlloc alloc) {
  return Guard(surface, true, [&] {
    const Samples s = ReadSamples(path);
    if (s.bits != 32 || s.perPixel != 3 || s.format != SAMPLEFORMAT_IEEEFP)
      Fail(zERROR_UNSUPPORTED, "is not a TIFF of three float samples per pixel");
    Tl::Object points = MakeArray2(zPoint3d32f_Type(), s.length, s.width, alloc);
    auto* p = static_cast<zPoint3d32f*>(zArray2_Data(points.Get()));
    const size_t n = static_cast<size_t>(s.width) * s.length;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t i = 0; i < n; ++i) {
      zPoint3d32f q{SampleAt<float>(s, 3 * i), SampleAt<float>(s, 3 * i + 1), SampleAt<float>(s, 3 * i + 2)};
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) q = {nan, nan, nan};
      p[i] = q;
    }
    CommitPointCloud(surface, std::move(points), {});
  });
}

} // namespace Nd::ZykHelper
