#include "TiffSupport.h"

#include <cstdarg>
#include <cstdio>

namespace TlPryx {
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
