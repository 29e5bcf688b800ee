// Small owners and helpers around libtiff: the handle, its messages, and the double-valued GeoTIFF
// tags that libtiff does not know by itself.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tiffio.h>

namespace TlPryx {

inline constexpr uint32_t kTagModelPixelScale = 33550;
inline constexpr uint32_t kTagModelTiepoint = 33922;

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Keeps libtiff's messages for the handles opened with Options(), so that a failure can say why
// instead of libtiff printing to stderr. Must outlive those handles.
class TiffDiagnostics {
public:
  TiffDiagnostics();
  TiffDiagnostics(const TiffDiagnostics&) = delete;
  TiffDiagnostics& operator=(const TiffDiagnostics&) = delete;
  ~TiffDiagnostics();

  TIFFOpenOptions* Options() const { return options_; }
  // The last error libtiff reported, or `fallback` when it reported none.
  std::string Reason(const std::string& fallback) const;

private:
  static int OnError(TIFF*, void* self, const char* module, const char* format, va_list args);
  static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

  TIFFOpenOptions* options_;
  std::string lastError_;
};

// Makes the two GeoTIFF tags known to a handle opened for writing.
bool RegisterGeoTiffTags(TIFF* tif);
bool SetDoubleTag(TIFF* tif, uint32_t tag, const std::vector<double>& values);
// The values of a double tag, or nothing when the file does not carry it.
std::optional<std::vector<double>> GetDoubleTag(TIFF* tif, uint32_t tag);

} // namespace TlPryx
