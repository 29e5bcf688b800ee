// What the tags of a TIFF say about its surface: GeoTIFF (or private) scale and offset, the null value
// of its description and the pixel type of its samples.
#pragma once
#include <cstdint>
#include <string>
#include <zApi/zDefs.h>

namespace Nd::Tools {

enum class TiffPixelType : int32_t { Unsupported = 0, UInt16 = 1, Int16 = 2, UInt32 = 3, Int32 = 4, Float32 = 5 };

struct TiffMetadata {
  bool hasScale = false;
  bool hasOffset = false;
  zPoint3d64f scale{1.0, 1.0, 1.0};
  zPoint3d64f offset{0.0, 0.0, 0.0};
  double nullValue = z64F_NULL; // none
  TiffPixelType pixelType = TiffPixelType::Unsupported;
  std::string problem; // with pixel type Unsupported: why, in words
};

// "UInt16" ... "Float32"; "" for Unsupported.
const char* TiffPixelTypeName(TiffPixelType type);

// The metadata of the TIFF at `path` (a platform path); the defaults, with pixel type Unsupported,
// when it cannot be opened. Tags 33550 (ModelPixelScale, 3 values), 33922 (ModelTiepoint, 6 values:
// the offset is values 3 to 5) and the private 65000 (offset) and 65001 (scale) are taken only when
// they hold doubles, and only as many values as they hold. A ModelPixelScale z of 0 (no vertical
// scale) reads as 1.
TiffMetadata ReadTiffMetadata(const std::string& path);

} // namespace Nd::Tools
