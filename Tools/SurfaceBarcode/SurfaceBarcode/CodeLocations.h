// Outlines of decoded codes in world units, surface heights at a world position, and 8-bit images
// as 16-bit surface arrays for the diagnostic outputs.
#pragma once
#include <cstdint>
#include <dmtx.h>
#include "ZbarApi.h"
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include "MatTemplated.h"

namespace Nd::Tools {

// Appends the outline of a zbar symbol: a QR code's location points closed by its first point again,
// a one-dimensional code's centre line along its longer extent (two points). A symbol without
// location points appends an empty outline, which means "no position".
void ExtractZBarLocation(const zbar_symbol_t* symbol, const int32_t* type, const Nd::Vision::MatTemplatedz8u& image,
                         zArrayList locations, zAlloc alloc);
void ZBarLocationBounds(const zbar_symbol_t* symbol, const Nd::Vision::MatTemplatedz8u& image, zPoint3d32f& min,
                        zPoint3d32f& max);
// Appends the closed rectangle (5 points) of a libdmtx region found in an image of `height` rows.
void ExtractDatamatrixLocation(const int32_t* height, const DmtxRegion& region,
                               const Nd::Vision::MatTemplatedz8u& image, zArrayList locations, zAlloc alloc);
// Appends a closed outline of pixel points (x right, y down) of `image`.
void AppendPixelOutline(const zPoint2d64f* points, int count, const Nd::Vision::MatTemplatedz8u& image,
                        zArrayList locations, zAlloc alloc, const char* origin);

// The height (world units) of the surface point under (x, y); 0 without a surface, beside it or on a
// null point.
double SurfaceHeightAt(TvSurfaceMsg surface, double x, double y);

// A z16s array with the source's rows and columns, each item the unsigned grey value.
void Convertz8uzArraytoz16s(zArray2* out, zArray2 source, zAlloc alloc);
// The same conversion into `target`, whose array is kept when it is a z16s array of the source's
// shape and replaced by a new one otherwise.
void ConvertInto(Tl::Object& target, zArray2 source, zAlloc alloc);

} // namespace Nd::Tools
