// Outlines of decoded codes, surface heights at a position and the diagnostic array conversion.
#include "CodeLocations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <zApi/zType.h>

namespace Nd::Tools {

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// A new outline, destroyed unless it reaches the location list.
Tl::Object NewOutline(zSize capacity, zAlloc alloc, const char* origin) {
  Tl::Object outline;
  TL_CHECK(zArrayList_Construct(outline.Out(), zPoint3d32f_Type(), capacity, alloc), origin);
  return outline;
}

void AddPoint(const Tl::Object& outline, const zPoint3d32f& p, const char* origin) {
  TL_CHECK(zArrayList_Add(outline.Get(), &p), origin);
}

void Hand(Tl::Object& outline, zArrayList locations, const char* origin) {
  zObject handle = outline.Get();
  TL_CHECK(zArrayList_Add(locations, &handle), origin);
  outline.Release(); // the list owns it now
}

} // namespace

void ZBarLocationBounds(const zbar_symbol_t* symbol, const Nd::Vision::MatTemplatedz8u& image, zPoint3d32f& min,
                        zPoint3d32f& max) {
  // Both bounds start at the opposite extreme of the float range, so the first location point sets
  // min and max alike; with no points min stays above max. z is left at 0.
  min = {kFloatMax, kFloatMax, 0};
  max = {-kFloatMax, -kFloatMax, 0};
  const unsigned n = zbar_symbol_get_loc_size(symbol);
  for (unsigned i = 0; i < n; ++i) {
    const zPoint3d32f p = image.PixelToWorld(zbar_symbol_get_loc_x(symbol, i), zbar_symbol_get_loc_y(symbol, i), 0);
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
  }
}

void ExtractZBarLocation(const zbar_symbol_t* symbol, const int32_t* type, const Nd::Vision::MatTemplatedz8u& image,
                         zArrayList locations, zAlloc alloc) {
  static constexpr const char* origin = "Nd::Tools::ExtractZBarLocation";
  const unsigned n = zbar_symbol_get_loc_size(symbol);
  Tl::Object outline = NewOutline(n, alloc, origin);
  if (n > 0) {
    // A QR outline gets each location point converted to world units, then the first point again,
    // so the polygon is closed.
    if (*type == ZBAR_QRCODE) {
      for (unsigned i = 0; i < n; ++i)
        AddPoint(outline,
                 image.PixelToWorld(zbar_symbol_get_loc_x(symbol, i), zbar_symbol_get_loc_y(symbol, i), 0), origin);
      AddPoint(outline, image.PixelToWorld(zbar_symbol_get_loc_x(symbol, 0), zbar_symbol_get_loc_y(symbol, 0), 0),
               origin);
    } else {
      zPoint3d32f min{}, max{};
      ZBarLocationBounds(symbol, image, min, max);
      const float dx = max.x - min.x, dy = max.y - min.y;
      // The centre line runs along the longer side of the bounding box. For example, x 10..50 and
      // y 20..24 give dx 40 > dy 4, so the line goes from (10, 22) to (50, 22). A tie takes the
      // vertical branch.
      if (dx > dy) {
        const float my = (min.y + max.y) / 2;
        AddPoint(outline, {min.x, my, 0}, origin);
        AddPoint(outline, {max.x, my, 0}, origin);
      } else {
        const float mx = (min.x + max.x) / 2;
        AddPoint(outline, {mx, min.y, 0}, origin);
        AddPoint(outline, {mx, max.y, 0}, origin);
      }
    }
  }
  Hand(outline, locations, origin);
}

void ExtractDatamatrixLocation(const int32_t* height, const DmtxRegion& region,
                               const Nd::Vision::MatTemplatedz8u& image, zArrayList locations, zAlloc alloc) {
  static constexpr const char* origin = "Nd::Tools::ExtractDatamatrixLocation";
  // The region's y is turned into an image row by subtracting it from h, here and in the fallback
  // rectangle.
  const int h = *height;
  // A fitted region knows the symbol's true corners; its bounds only cover the finder pattern's trail,
  // whose box is off the symbol once the code is turned.
  const bool fitted = region.fit2raw[2][2] != 0.0;
  if (fitted) {
    // The corners of the unit square, mapped through fit2raw, give the symbol's four corners in
    // raw pixels.
    const double unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    zPoint2d64f corners[4];
    for (int i = 0; i < 4; ++i) {
      DmtxVector2 in{unit[i][0], unit[i][1]}, out{0, 0};
      DmtxMatrix3 m;
      // The matrix is copied into a local one because C arrays cannot be assigned.
      std::memcpy(m, region.fit2raw, sizeof m);
      dmtxMatrix3VMultiply(&out, &in, m);
      corners[i] = {out.X, h - out.Y};
    }
    // The eight coordinates are summed so that a single test catches a NaN or infinity in any of
    // them. If the test fails, the bounding rectangle is used instead.
    if (std::isfinite(corners[0].x + corners[1].x + corners[2].x + corners[3].x + corners[0].y + corners[1].y +
                      corners[2].y + corners[3].y)) {
      AppendPixelOutline(corners, 4, image, locations, alloc, origin);
      return;
    }
  }
  Tl::Object outline = NewOutline(5, alloc, origin);
  // The fallback is the axis-aligned bounds as five points: four corners and the first corner
  // again.
  const int yA = h - region.boundMin.Y, yB = h - region.boundMax.Y;
  const int xs[5] = {region.boundMin.X, region.boundMax.X, region.boundMax.X, region.boundMin.X, region.boundMin.X};
  const int ys[5] = {yA, yA, yB, yB, yA};
  for (int i = 0; i < 5; ++i) AddPoint(outline, image.PixelToWorld(xs[i], ys[i], 0), origin);
  Hand(outline, locations, origin);
}

void AppendPixelOutline(const zPoint2d64f* points, int count, const Nd::Vision::MatTemplatedz8u& image,
                        zArrayList locations, zAlloc alloc, const char* origin) {
  // The outline has room for one extra point that closes it. The index i % count wraps the last
  // pass back to points[0]; for count 4 that is 0, 1, 2, 3, 0. A count of 0 or less adds no
  // points, and the empty outline is still appended.
  Tl::Object outline = NewOutline(static_cast<zSize>(count) + 1, alloc, origin);
  for (int i = 0; i <= count && count > 0; ++i) {
    const zPoint2d64f& p = points[i % count];
    const zPoint3d64f s = image.Scale(), o = image.Offset();
    // Each pixel becomes a world point as pixel times scale plus offset, and every point takes the
    // image's z offset.
    AddPoint(outline, {static_cast<float>(p.x * s.x + o.x), static_cast<float>(p.y * s.y + o.y), static_cast<float>(o.z)},
             origin);
  }
  Hand(outline, locations, origin);
}

double SurfaceHeightAt(TvSurfaceMsg surface, double x, double y) {
  if (!TvSurfaceMsg_Is(surface)) return 0;
  const zPoint3d64f offset = TvSurfaceMsg_Offset(surface), scale = TvSurfaceMsg_Scale(surface);
  zArray2 heights = TvSurfaceMsg_PointsArray(surface, 0);
  // Without a surface, or if its first points array is not z16s, the height is 0.
  if (heights == nullptr || zArray2_ItemType(heights) != z16s_Type()) return 0;
  // Truncated toward zero and tested as doubles: a far position must not overflow the conversion.
  const double col = std::trunc((x - offset.x) / scale.x);
  const double row = std::trunc((y - offset.y) / scale.y);
  const auto cols = static_cast<double>(zArray2_Cols(heights)), rows = static_cast<double>(zArray2_Rows(heights));
  // The test is written negated so that a NaN column or row, such as one from a zero scale, also
  // returns 0. For example, x 12.7, offset 10 and scale 0.5 give 5.4, which truncates to column 5.
  if (!(col >= 0 && col < cols && row >= 0 && row < rows)) return 0;
  const z16s v = *static_cast<const z16s*>(zArray2_Item(heights, static_cast<zSize>(row), static_cast<zSize>(col)));
  // The value -32768 marks a null point.
  if (v == -32768) return 0;
  // For example, v 100 with scale.z 0.01 and offset.z 2 gives 3.0.
  return v * scale.z + offset.z;
}

void Convertz8uzArraytoz16s(zArray2* out, zArray2 source, zAlloc alloc) {
  Tl::Object made;
  // Because `made` starts empty, ConvertInto always builds a new array here. Release then hands
  // that array to the caller through out.
  ConvertInto(made, source, alloc);
  *out = made.Release();
}

void ConvertInto(Tl::Object& target, zArray2 source, zAlloc alloc) {
  static constexpr const char* origin = "Nd::Tools::Convertz8uzArraytoz16s";
  const zSize rows = zArray2_Rows(source), cols = zArray2_Cols(source);
  zArray2 kept = target.Get();
  // The target's array is kept only when its type, rows and columns all match; otherwise a new one
  // is constructed into target.
  if (!kept || zArray2_ItemType(kept) != z16s_Type() || zArray2_Rows(kept) != rows || zArray2_Cols(kept) != cols)
    TL_CHECK(zArray2_Construct(target.Out(), z16s_Type(), rows, cols, alloc), origin);
  const auto* in = static_cast<const z8u*>(zArray2_Data(source));
  auto* to = static_cast<z16s*>(zArray2_Data(target.Get()));
  // Every value from 0 to 255 fits in z16s unchanged.
  for (zSize i = 0, n = rows * cols; i < n; ++i) to[i] = static_cast<z16s>(in[i]);
}

} // namespace Nd::Tools
