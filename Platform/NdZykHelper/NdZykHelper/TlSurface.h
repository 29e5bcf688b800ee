// The loaded surface that the surface decoders fill, and the decoders themselves.
//
// A decoder first releases the arrays the record holds, then builds the new ones; it answers 1 and
// fills the whole record, or a failing status with both arrays released and the reason kept for
// LastDecodeError(). Sizes come from the file and are checked against the bytes present before
// anything is allocated: compressed data may not claim more than its codec can expand it to, and
// memory beyond the surface itself stays small whatever a file claims.
//
// Heights are 16-bit counts (z = offset.z + count * scale.z, -32768 for no value) for height maps, and
// zPoint3d32f points (NaN z for no point) for point clouds. Bounds are in millimetres.
#pragma once
#include <cfloat>
#include <cstdint>
#include <span>
#include <string>
#include <zApi/zArray.h>
#include <zApi/zDefs.h>

namespace Nd::ZykHelper {

// Pixel formats of the loaded surface (GenICam codes).
inline constexpr int32_t kPixelFormatMono8 = 0x01080001;
inline constexpr int32_t kPixelFormatMono16 = 0x01100007;
inline constexpr int32_t kPixelFormatCoord3D_ABC32f = 0x023000C0;

struct TlSurface {
  uint32_t width = 0;  // points per row
  uint32_t length = 0; // rows
  zPoint3d64f scale{0.0, 0.0, 0.0};
  zPoint3d64f offset{0.0, 0.0, 0.0};
  zArray2 heights = nullptr;
  zArray2 intensity = nullptr;
  int32_t hasIntensity = 0;
  int32_t pixelFormat = kPixelFormatMono8;
  zPoint3d64f minimum{DBL_MAX, DBL_MAX, DBL_MAX};
  zPoint3d64f maximum{-DBL_MAX, -DBL_MAX, -DBL_MAX};
};

// Destroys both arrays and forgets them: handles cleared, has-intensity reset.
zAPI void ClearLoadedData(TlSurface& surface);
// True when the heights are points (a point cloud) rather than counts.
zAPI bool IsPointCloud(const TlSurface& surface);

// The reason the last decoder on this thread failed ("" after a success).
zAPI const std::string& LastDecodeError();

// TIFF files (path in UTF-8). 16-bit: counts as stored, offset 0 and scale 1, the description's
// "NullValue=" mapped to -32768; unsigned files with values above 32767 keep them as counts from the
// middle of their range (offset z that middle), coarsened by 2 only when they span all 65536 values. 32-bit: z = value * scale.z + offset.z for integers and value + offset.z for floats, samples
// equal to `nullValue` or not finite are no value; the counts keep the file's resolution when it fits
// 16 bits and are coarsened by the least whole factor otherwise. Float RGB: three float samples per
// pixel taken as x, y, z.
zAPI zStatus LoadTif16bits(std::string path, TlSurface& surface, zAlloc alloc);
zAPI zStatus LoadTif32bits(const std::string& path, bool isFloat, const zPoint3d64f& offset, const zPoint3d64f& scale,
                           TlSurface& surface, zAlloc alloc, double nullValue);
zAPI zStatus LoadTifFloatRGB(std::string path, TlSurface& surface, zAlloc alloc);

// An 8-bit intensity image for the surface held: BMP (8-bit palette, 24- or 32-bit colour) or PNG (any
// colour type, reduced to 8-bit grey). -999 when the image cannot be read, -997 when its size is not
// the surface's. Leaves the heights alone.
zAPI zStatus LoadIntensityBmp(const std::string& path, TlSurface& surface, zAlloc alloc);

// Files read whole into memory.
zAPI zStatus LoadSrfFileBuffer(std::span<const uint8_t> buffer, TlSurface& surface, zAlloc alloc);
zAPI zStatus LoadSurFileBuffer(std::span<const uint8_t> buffer, TlSurface& surface, zAlloc alloc);
// A point cloud data file (ASCII, binary or binary_compressed). `flags` must be 0; the reference
// point and the values are not supported and must be null.
zAPI zStatus LoadPcdFileBuffer(std::span<const uint8_t> buffer, TlSurface& surface, int flags,
                               const zPoint3d64f* referencePoint, const double* values, zAlloc alloc);

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
zAPI std::u16string Utf8ToUtf16(const std::string& text);

} // namespace Nd::ZykHelper
