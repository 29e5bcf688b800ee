// The surface data load tool's TIFF metadata reader on any bytes: it answers a record whatever the
// file holds, and a pixel type it cannot use always comes with the reason.
#include <cstdlib>

#include "../FuzzFile.h"
#include "TiffMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Nd::Tools::TiffPixelType;
  const std::string path = ZykFuzz::WriteInput("input.tif", data, size).string();
  const Nd::Tools::TiffMetadata meta = Nd::Tools::ReadTiffMetadata(path);
  const auto type = static_cast<int32_t>(meta.pixelType);
  if (type < 0 || type > static_cast<int32_t>(TiffPixelType::Float32)) std::abort();
  if ((meta.pixelType == TiffPixelType::Unsupported) == meta.problem.empty()) std::abort();
  if (!meta.hasScale && (meta.scale.x != 1.0 || meta.scale.y != 1.0 || meta.scale.z != 1.0)) std::abort();
  if (!meta.hasOffset && (meta.offset.x != 0.0 || meta.offset.y != 0.0 || meta.offset.z != 0.0)) std::abort();
  return 0;
}
