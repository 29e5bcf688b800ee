// A grey PNG preview of a surface: valid heights scaled from their minimum (0) to their maximum (255),
// null points black.
#pragma once
#include <cstdint>
#include <vector>

#include "SurfaceImage.h"

namespace TlPryx {

// The preview's grey levels, row after row.
std::vector<uint8_t> PreviewGrey(const SurfaceImage& surface);
class ByteSink;
// Row by row into `sink`, as libpng packs them; `rows` hears of each row.
void WritePreviewPng(const SurfaceView& surface, ByteSink& sink, const RowsWritten& rows = {});
std::vector<uint8_t> EncodePreviewPng(const SurfaceImage& surface);

} // namespace TlPryx
