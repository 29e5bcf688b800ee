#include "TiffSupport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace TlPryx {
namespace {

// How many bytes of samples one stored byte can become at most.
uint64_t MaxExpansion(uint16_t compression) {
  switch (compression) {
  case COMPRESSION_NONE: return 1;
  case COMPRESSION_PACKBITS: return 64;
  case COMPRESSION_ADOBE_DEFLATE:
  case COMPRESSION_DEFLATE: return 1040;
  default: return 4096;
  }
}

} // namespace

std::optional<std::string> StoredBytesProblem(TIFF* tif, uint64_t imageBytes) {
  uint32_t length = 0, rowsPerStrip = 0;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (rowsPerStrip == 0 || rowsPerStrip > length) rowsPerStrip = length;
  const uint64_t needed = rowsPerStrip ? (uint64_t{length} + rowsPerStrip - 1) / rowsPerStrip : 0;
  const uint32_t count = TIFFNumberOfStrips(tif);
  if (count < needed)
    return "it has " + std::to_string(count) + " strips where its size needs " + std::to_string(needed);
  const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  ranges.reserve(static_cast<size_t>(needed));
  for (uint32_t i = 0; i < needed; ++i) {
    int error = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &error);
    if (error) return "strip " + std::to_string(i) + " has no readable position";
    if (offset > fileSize || bytes > fileSize - offset)
      return "strip " + std::to_string(i) + " ends past the end of the file (" + std::to_string(fileSize) + " bytes)";
    if (bytes > 0) ranges.emplace_back(offset, offset + bytes);
  }
  std::sort(ranges.begin(), ranges.end());
  uint64_t stored = 0, end = 0;
  for (const auto& [from, to] : ranges) {
    const uint64_t start = std::max(from, end);
    if (to > start) stored += to - start;
    end = std::max(end, to);
  }
  if (stored * MaxExpansion(compression) < imageBytes)
    return "its size needs " + std::to_string(imageBytes) + " bytes of samples but it holds " + std::to_string(stored) +
           " bytes of data, which cannot expand to that";
  return std::nullopt;
}

TiffDiagnostics::TiffDiagnostics() : options_(TIFFOpenOptionsAlloc()) {
  TIFFOpenOptionsSetErrorHandlerExtR(options_, &TiffDiagnostics::OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options_, &TiffDiagnostics::OnWarning, this);
}

TiffDiagnostics::~TiffDiagnostics() { TIFFOpenOptionsFree(options_); }

std::string TiffDiagnostics::Reason(const std::string& fallback) const {
  return lastError_.empty() ? fallback : lastError_;
}

int TiffDiagnostics::OnError(TIFF*, void* self, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  auto* diagnostics = static_cast<TiffDiagnostics*>(self);
  diagnostics->lastError_ = module ? std::string(module) + ": " + text : std::string(text);
  return 1; // handled: libtiff prints nothing
}

// Declared as GeoTIFF libraries declare them: a variable count passed with the values. (libtiff has no
// set/get type for a fixed count of 3 or 6 passed with the values, and writes garbage for it.)
bool RegisterGeoTiffTags(TIFF* tif) {
  static const TIFFFieldInfo fields[] = {
      {kTagModelPixelScale, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("ModelPixelScale")},
      {kTagModelTiepoint, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("ModelTiepoint")},
  };
  return TIFFMergeFieldInfo(tif, fields, 2) == 0;
}

// The count argument's type depends on how the field was declared (here or by whoever declared it).
bool SetDoubleTag(TIFF* tif, uint32_t tag, const std::vector<double>& values) {
  const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
  if (!field || TIFFFieldDataType(field) != TIFF_DOUBLE) return false;
  if (!TIFFFieldPassCount(field)) return TIFFSetField(tif, tag, values.data()) == 1;
  if (TIFFFieldWriteCount(field) == TIFF_VARIABLE2)
    return TIFFSetField(tif, tag, static_cast<uint32_t>(values.size()), values.data()) == 1;
  return TIFFSetField(tif, tag, static_cast<int>(values.size()), values.data()) == 1;
}

std::optional<std::vector<double>> GetDoubleTag(TIFF* tif, uint32_t tag) {
  const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
  if (!field || TIFFFieldDataType(field) != TIFF_DOUBLE) return std::nullopt;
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
  if (found != 1 || !data) return std::nullopt;
  return std::vector<double>(data, data + count);
}

} // namespace TlPryx
