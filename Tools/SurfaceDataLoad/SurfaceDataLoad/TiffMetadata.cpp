#include "TiffMetadata.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <memory>
#include <vector>
#include <tiffio.h>
#include <NdZykHelper/TiffFile.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>

namespace Nd::Tools {

namespace {

constexpr uint32_t kModelPixelScale = 33550;
constexpr uint32_t kModelTiepoint = 33922;
constexpr uint32_t kPrivateOffset = 65000;
constexpr uint32_t kPrivateScale = 65001;

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// libtiff reports to handlers of its own; the metadata reader is silent and restores them after.
class SilentHandlers {
public:
  SilentHandlers() : warning_(TIFFSetWarningHandler(nullptr)), error_(TIFFSetErrorHandler(nullptr)) {}
  SilentHandlers(const SilentHandlers&) = delete;
  SilentHandlers& operator=(const SilentHandlers&) = delete;
  ~SilentHandlers() {
    TIFFSetWarningHandler(warning_);
    TIFFSetErrorHandler(error_);
  }

private:
  TIFFErrorHandler warning_;
  TIFFErrorHandler error_;
};

void RegisterTags(TIFF* tif) {
  static const TIFFFieldInfo fields[] = {
      {kModelPixelScale, 3, 3, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelPixelScale")},
      {kModelTiepoint, 6, 6, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTiepoint")},
      {kPrivateOffset, 3, 3, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("Offset")},
      {kPrivateScale, 3, 3, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("Scale")},
  };
  TIFFMergeFieldInfo(tif, fields, 4);
}

// The values of a tag, looked up after opening: a tag the file carries was declared by libtiff while
// reading the directory (with a 32-bit count and the file's type), before ours could be. Only doubles
// are taken, with the count read at the width its declaration implies.
std::vector<double> DoubleTag(TIFF* tif, uint32_t tag) {
  const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
  if (!field || TIFFFieldDataType(field) != TIFF_DOUBLE) return {};
  const double* data = nullptr;
  uint32_t count = 0;
  int found = 0;
  if (!TIFFFieldPassCount(field)) {
    found = TIFFGetField(tif, tag, &data);
    count = TIFFFieldReadCount(field) > 0 ? static_cast<uint32_t>(TIFFFieldReadCount(field)) : 0;
  } else if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
    found = TIFFGetField(tif, tag, &count, &data);
  } else {
    uint16_t shortCount = 0;
    found = TIFFGetField(tif, tag, &shortCount, &data);
    count = shortCount;
  }
  if (found != 1 || !data) return {};
  return std::vector<double>(data, data + count);
}

uint16_t ShortTag(TIFF* tif, uint32_t tag) {
  uint16_t value = 0;
  if (TIFFGetField(tif, tag, &value) != 1) return 0;
  return value;
}

TiffPixelType PixelType(uint16_t bits, uint16_t format) {
  if (bits == 16 && (format == SAMPLEFORMAT_UINT || format == 0)) return TiffPixelType::UInt16;
  if (bits == 16 && format == SAMPLEFORMAT_INT) return TiffPixelType::Int16;
  if (bits == 32 && format == SAMPLEFORMAT_UINT) return TiffPixelType::UInt32;
  if (bits == 32 && format == SAMPLEFORMAT_INT) return TiffPixelType::Int32;
  if (bits == 32 && format == SAMPLEFORMAT_IEEEFP) return TiffPixelType::Float32;
  return TiffPixelType::Unsupported;
}

} // namespace

const char* TiffPixelTypeName(TiffPixelType type) {
  switch (type) {
  case TiffPixelType::UInt16: return "UInt16";
  case TiffPixelType::Int16: return "Int16";
  case TiffPixelType::UInt32: return "UInt32";
  case TiffPixelType::Int32: return "Int32";
  case TiffPixelType::Float32: return "Float32";
  default: return "";
  }
}

TiffMetadata ReadTiffMetadata(const std::string& path) {
  TiffMetadata meta;
  SilentHandlers silent;
  char native[4096];
  meta.problem = "cannot be opened as a TIFF file";
  if (zPath_ToNative(path.c_str(), native, sizeof native) != zOK) return meta;
  std::filesystem::path file;
  try {
    file = zApi::SystemPath(native);
  } catch (const std::exception&) {
    return meta; // not UTF-8: no file has that name
  }
  // Not mapped ("m"): only the header and the tags are read, and mapping and unmapping a whole
  // surface file costs more than reading them.
  std::unique_ptr<TIFF, TiffCloser> tif(Nd::ZykHelper::OpenTiffFile(file, "rm"));
  if (!tif) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) meta.problem = "does not exist";
    return meta;
  }
  TIFF* t = tif.get();
  RegisterTags(t);
  if (const auto v = DoubleTag(t, kModelPixelScale); v.size() > 2) {
    // GeoTIFF writers put 0 for "no vertical scale" (GDAL always does): the samples are heights as
    // they stand. Taken as 0 it would flatten every height onto the z offset.
    meta.scale = {v[0], v[1], v[2] == 0.0 ? 1.0 : v[2]};
    meta.hasScale = true;
  }
  if (const auto v = DoubleTag(t, kModelTiepoint); v.size() > 5) {
    meta.offset = {v[3], v[4], v[5]};
    meta.hasOffset = true;
  }
  if (!meta.hasOffset) {
    if (const auto v = DoubleTag(t, kPrivateOffset); v.size() >= 3) {
      meta.offset = {v[0], v[1], v[2]};
      meta.hasOffset = true;
    }
  }
  if (!meta.hasScale) {
    if (const auto v = DoubleTag(t, kPrivateScale); v.size() >= 3) {
      meta.scale = {v[0], v[1], v[2]};
      meta.hasScale = true;
    }
  }
  const char* description = nullptr;
  if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &description) == 1 && description) {
    if (const char* at = std::strstr(description, "NullValue=")) {
      at += std::strlen("NullValue=");
      const char* end = std::strchr(at, '\n');
      const std::string text = end ? std::string(at, end) : std::string(at);
      char* parsed = nullptr;
      errno = 0;
      const double value = std::strtod(text.c_str(), &parsed);
      if (parsed != text.c_str() && errno != ERANGE) meta.nullValue = value;
    }
  }
  const uint16_t bits = ShortTag(t, TIFFTAG_BITSPERSAMPLE);
  const uint16_t samples = ShortTag(t, TIFFTAG_SAMPLESPERPIXEL);
  const uint16_t format = ShortTag(t, TIFFTAG_SAMPLEFORMAT);
  if (samples == 1) meta.pixelType = PixelType(bits, format);
  if (meta.pixelType != TiffPixelType::Unsupported) meta.problem.clear();
  else if (samples != 1) meta.problem = "has " + std::to_string(samples) + " samples per pixel, where a height map has 1";
  else meta.problem = "has " + std::to_string(bits) + "-bit samples of sample format " + std::to_string(format) +
                      ", where 16-bit integers, 32-bit integers or 32-bit floats are read";
  return meta;
}

} // namespace Nd::Tools
