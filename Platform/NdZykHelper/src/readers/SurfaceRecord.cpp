// The loaded-surface record: clearing, committing a decoded surface, bounds, texts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <zApi/zObject.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>
#include <zApi/zType.h>

#include "DecodeSupport.h"

namespace Nd::ZykHelper {

namespace {
thread_local std::string lastError;
} // namespace

void ClearLoadedData(TlSurface& surface) {
  if (surface.heights) zObject_Destroy(surface.heights);
  if (surface.intensity) zObject_Destroy(surface.intensity);
  surface.heights = nullptr;
  surface.intensity = nullptr;
  surface.hasIntensity = 0;
}

bool IsPointCloud(const TlSurface& surface) {
  return surface.heights && zArray2_ItemType(surface.heights) == zPoint3d32f_Type();
}

const std::string& LastDecodeError() { return lastError; }

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      len = 2;
    } else if ((c >> 4) == 0xE) {
      len = 3;
    } else if ((c >> 3) == 0x1E) {
      len = 4;
    }
    if (len > 1) {
      bool ok = i + len <= n;
      uint32_t v = c & (0x7F >> len);
      for (size_t k = 1; ok && k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) ok = false;
        else v = v << 6 | (s[i + k] & 0x3F);
      }
      static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && v >= kMin[len] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) cp = v;
      else len = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

namespace detail {

void SetLastError(const std::string& text) { lastError = text; }

uint64_t CheckedPoints(uint64_t width, uint64_t length) {
  if (width == 0 || length == 0) Malformed("has no points (" + std::to_string(width) + " x " + std::to_string(length) + ")");
  if (width > kMaxPoints || length > kMaxPoints || width * length > kMaxPoints)
    Malformed("claims " + std::to_string(width) + " x " + std::to_string(length) + " points, more than a surface holds");
  return width * length;
}

Tl::Object MakeArray2(zType type, uint32_t rows, uint32_t cols, zAlloc alloc, bool zeroed) {
  Tl::Object array;
  const zStatus status = zeroed ? zArray2_Construct(array.Out(), type, rows, cols, alloc)
                                : zArray2_ConstructUnfilled(array.Out(), type, rows, cols, alloc);
  if (status != zOK) Fail(status, "cannot allocate " + std::to_string(rows) + " x " + std::to_string(cols) + " points");
  return array;
}

namespace {

// No value (-32768) never raises the highest; the highest stays -32768 only when no count is valid.
// For the lowest, counts are shifted so that no value wraps to the top (-32767 to 0, 32767 to 65534,
// -32768 to 65535): plain minimum and maximum, which compilers do many at a time.
struct Scanned {
  uint16_t lowShifted = UINT16_MAX;
  int16_t high = INT16_MIN;
};

[[gnu::always_inline]] inline Scanned ScanShifted(const int16_t* h, size_t n) {
  uint16_t lowShifted = UINT16_MAX;
  int16_t high = INT16_MIN;
  for (size_t i = 0; i < n; ++i) {
    const int16_t v = h[i];
    high = std::max(high, v);
    lowShifted = std::min(lowShifted, static_cast<uint16_t>(static_cast<uint16_t>(v) + 32767u));
  }
  return {lowShifted, high};
}

#if defined(__x86_64__)
// The same, sixteen counts at a time where the processor has AVX2.
__attribute__((target("avx2"))) Scanned ScanShiftedAvx2(const int16_t* h, size_t n) { return ScanShifted(h, n); }
#endif

} // namespace

CountBounds ScanCounts(const int16_t* h, size_t n) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  const Scanned scanned = avx2 ? ScanShiftedAvx2(h, n) : ScanShifted(h, n);
#else
  const Scanned scanned = ScanShifted(h, n);
#endif
  CountBounds bounds;
  if (scanned.high != z16S_NULL) bounds = {int32_t{scanned.lowShifted} - 32767, scanned.high};
  return bounds;
}

void CommitHeightMap(TlSurface& surface, Tl::Object heights, Tl::Object intensity, const zPoint3d64f& offset,
                     const zPoint3d64f& scale, const CountBounds* known) {
  const auto rows = static_cast<uint32_t>(zArray2_Rows(heights.Get()));
  const auto cols = static_cast<uint32_t>(zArray2_Cols(heights.Get()));
  const auto* h = static_cast<const int16_t*>(zArray2_Data(heights.Get()));
  const CountBounds bounds = known ? *known : ScanCounts(h, static_cast<size_t>(rows) * cols);
  const int32_t low = bounds.low, high = bounds.high;
  ClearLoadedData(surface);
  surface.width = cols;
  surface.length = rows;
  surface.offset = offset;
  surface.scale = scale;
  surface.heights = static_cast<zArray2>(heights.Release());
  surface.intensity = static_cast<zArray2>(intensity.Release());
  surface.hasIntensity = surface.intensity ? 1 : 0;
  surface.pixelFormat = kPixelFormatMono16;
  const double x0 = offset.x, x1 = offset.x + (cols - 1.0) * scale.x;
  const double y0 = offset.y, y1 = offset.y + (rows - 1.0) * scale.y;
  surface.minimum = {std::min(x0, x1), std::min(y0, y1), DBL_MAX};
  surface.maximum = {std::max(x0, x1), std::max(y0, y1), -DBL_MAX};
  if (low <= high) {
    const double z0 = offset.z + low * scale.z, z1 = offset.z + high * scale.z;
    surface.minimum.z = std::min(z0, z1);
    surface.maximum.z = std::max(z0, z1);
  }
}

void CommitPointCloud(TlSurface& surface, Tl::Object points, Tl::Object intensity) {
  const auto rows = static_cast<uint32_t>(zArray2_Rows(points.Get()));
  const auto cols = static_cast<uint32_t>(zArray2_Cols(points.Get()));
  const auto* p = static_cast<const zPoint3d32f*>(zArray2_Data(points.Get()));
  zPoint3d64f low{DBL_MAX, DBL_MAX, DBL_MAX}, high{-DBL_MAX, -DBL_MAX, -DBL_MAX};
  const size_t n = static_cast<size_t>(rows) * cols;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z)) continue;
    low = {std::min<double>(low.x, p[i].x), std::min<double>(low.y, p[i].y), std::min<double>(low.z, p[i].z)};
    high = {std::max<double>(high.x, p[i].x), std::max<double>(high.y, p[i].y), std::max<double>(high.z, p[i].z)};
  }
  ClearLoadedData(surface);
  surface.width = cols;
  surface.length = rows;
  surface.offset = {0.0, 0.0, 0.0};
  surface.scale = {1.0, 1.0, 1.0};
  surface.heights = static_cast<zArray2>(points.Release());
  surface.intensity = static_cast<zArray2>(intensity.Release());
  surface.hasIntensity = surface.intensity ? 1 : 0;
  surface.pixelFormat = kPixelFormatCoord3D_ABC32f;
  surface.minimum = low;
  surface.maximum = high;
}

std::filesystem::path NativePath(const std::string& path) {
  std::string native(path.size() + 4096, '\0');
  if (zPath_ToNative(path.c_str(), native.data(), native.size()) != zOK) Fail(zERROR_NOT_FOUND, "cannot map the path");
  native.resize(std::char_traits<char>::length(native.c_str()));
  return zApi::SystemPath(native);
}

} // namespace detail
} // namespace Nd::ZykHelper
