// Image matrices cut from a surface region, the height-to-grey conversion and hole filling.
#include "MatTemplated.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <Tl/Exception.h>
#include <zApi/zType.h>
#include <NdVision/HeightImage.h>

namespace Nd::Vision {

namespace {

// A height of this value marks a point without a measurement; Load sets the mask item of each such
// point to 1.
constexpr z16s kNullHeight = -32768;
constexpr const char* kFromSurface = "Nd::Vision::MatTemplatedz8u::MatTemplatedz8u";

// First index and count of the grid positions origin + i * pitch (0 <= i < count) inside [lo, lo + size).
bool AxisWindow(double lo, double size, double origin, double pitch, int64_t count, int64_t& first, int64_t& n) {
  // Any non-finite input, a zero pitch, an empty axis or a null lower edge gives no window, so the
  // divisions below never divide by zero.
  if (!(std::isfinite(lo) && std::isfinite(size) && std::isfinite(origin) && std::isfinite(pitch)) || pitch == 0 ||
      count <= 0 || lo == GetNull<double>())
    return false;
  // The region's edges become fractional grid indices; a negative pitch makes a exceed b, which
  // the swap undoes.
  double a = (lo - origin) / pitch, b = (lo + size - origin) / pitch;
  if (a > b) std::swap(a, b);
  // The region holds its first edge and not its far edge; a little slack keeps exact edges.
  constexpr double kSlack = 1e-9;
  // Example: lo 10, size 5, origin 0, pitch 0.5, count 100 give a 20 and b 30, so begin 20 and end
  // 30; indices 20 to 29 are taken (n 10), and index 30, which lies exactly on the far edge, is
  // left out.
  const double begin = std::max(0.0, std::ceil(a - kSlack));
  const double end = std::min(static_cast<double>(count), std::ceil(b - kSlack));
  // A region beside the grid, or one that covers no grid position, leaves begin at or past end.
  if (!(begin < end)) return false;
  first = static_cast<int64_t>(begin);
  n = static_cast<int64_t>(end) - first;
  return true;
}

void CheckSize(int64_t rows, int64_t cols) {
  // The product is formed in unsigned 64 bits so it cannot overflow before the comparison with the
  // cap.
  if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > kMaxImagePixels)
    TL_THROW_TEXT(zERROR_RANGE, kFromSurface, "region of " + std::to_string(cols) + " x " + std::to_string(rows) +
                                                  " points is too large");
}

} // namespace

PixelWindow RegionWindow(TvSurfaceMsg surface, const Region3d<double>& region) {
  PixelWindow w;
  // A default window is Empty(), which Load and the height constructor treat as nothing to read.
  if (!TvSurfaceMsg_Is(surface)) return w;
  const zPoint3d64f offset = TvSurfaceMsg_Offset(surface), scale = TvSurfaceMsg_Scale(surface);
  const auto cols = static_cast<int64_t>(TvSurfaceMsg_Width(surface));
  const auto rows = static_cast<int64_t>(TvSurfaceMsg_Length(surface));
  PixelWindow out;
  // Columns follow x and the region's width, rows follow y and its length; if either axis misses,
  // the whole window is empty rather than partial.
  if (!AxisWindow(region.x, region.width, offset.x, scale.x, cols, out.col, out.cols) ||
      !AxisWindow(region.y, region.length, offset.y, scale.y, rows, out.row, out.rows))
    return w;
  return out;
}

MatTemplatedz8u::MatTemplatedz8u(TvSurfaceMsg surface, const Region3d<double>& cornerRegion) {
  Load(surface, cornerRegion);
}

void MatTemplatedz8u::Load(TvSurfaceMsg surface, const Region3d<double>& cornerRegion) {
  const PixelWindow w = RegionWindow(surface, cornerRegion);
  zArray2 intensity = TvSurfaceMsg_IntensityArray(surface, 0);
  // Without a window or without 8-bit intensities the matrix is cleared to no arrays, unit scale
  // and zero offset.
  if (w.Empty() || intensity == nullptr || zArray2_ItemType(intensity) != z8u_Type()) {
    Clear();
    return;
  }
  // Throws before any allocation when the window exceeds kMaxImagePixels.
  CheckSize(w.rows, w.cols);
  // Arrays of the same shape are reused, which is allowed because the loop below writes every
  // pixel and every mask item.
  Reshape(static_cast<int>(w.rows), static_cast<int>(w.cols));
  zArray2 heights = TvSurfaceMsg_PointsArray(surface, 0);
  const bool hasHeights = heights && zArray2_ItemType(heights) == z16s_Type();
  for (int64_t r = 0; r < w.rows; ++r) {
    const auto sr = static_cast<zSize>(w.row + r);
    // Each source row pointer is advanced by w.col, so only the window's columns are copied.
    const auto* in = static_cast<const z8u*>(zArray2_Row(intensity, sr)) + w.col;
    auto* out = static_cast<z8u*>(zArray2_Row(pixels_.Get(), static_cast<zSize>(r)));
    std::memcpy(out, in, static_cast<size_t>(w.cols));
    auto* m = static_cast<z8u*>(zArray2_Row(mask_.Get(), static_cast<zSize>(r)));
    // Without 16-bit heights no point can be known to be null, so the whole mask row is cleared.
    if (!hasHeights) {
      std::memset(m, 0, static_cast<size_t>(w.cols));
      continue;
    }
    const auto* h = static_cast<const z16s*>(zArray2_Row(heights, sr)) + w.col;
    for (int64_t c = 0; c < w.cols; ++c) m[c] = h[c] == kNullHeight ? 1 : 0;
  }
  const zPoint3d64f offset = TvSurfaceMsg_Offset(surface), scale = TvSurfaceMsg_Scale(surface);
  // The offset moves to the window's first column and row, so pixel (0, 0) maps to the window's
  // corner; for example, offset.x 5, scale.x 0.1 and w.col 20 give 7.
  offset_ = {offset.x + static_cast<double>(w.col) * scale.x, offset.y + static_cast<double>(w.row) * scale.y, 0.0};
  // Grey levels are the intensities themselves.
  scale_ = {scale.x, scale.y, 1.0};
}

MatTemplatedz8u::MatTemplatedz8u(int rows, int cols, const uint8_t* data, const zPoint3d64f& offset,
                                 const zPoint3d64f& scale) {
  // With a null data pointer the pixels stay as Allocate made them; otherwise data must hold rows
  // * cols bytes in row order.
  Allocate(rows, cols);
  if (data != nullptr && rows > 0 && cols > 0)
    std::memcpy(zArray2_Data(pixels_.Get()), data, static_cast<size_t>(rows) * static_cast<size_t>(cols));
  offset_ = offset;
  scale_ = scale;
}

MatTemplatedz16s::MatTemplatedz16s(TvSurfaceMsg surface, const Region3d<double>& cornerRegion) {
  const PixelWindow w = RegionWindow(surface, cornerRegion);
  zArray2 heights = TvSurfaceMsg_PointsArray(surface, 0);
  // Geometry is set even when the window is empty, so an empty height matrix still carries the
  // surface's offset and scale, which AssignHeights keeps.
  offset_ = TvSurfaceMsg_Offset(surface);
  scale_ = TvSurfaceMsg_Scale(surface);
  // Returning here leaves heights_ unset, which makes Empty() true.
  if (w.Empty() || heights == nullptr || zArray2_ItemType(heights) != z16s_Type()) return;
  CheckSize(w.rows, w.cols);
  // A window onto the surface's own heights, which this matrix keeps alive: nothing is copied.
  heights_ = Tl::Object::Share(heights);
  window_ = w;
  offset_.x += static_cast<double>(w.col) * scale_.x;
  offset_.y += static_cast<double>(w.row) * scale_.y;
}

// There is no bounds check: row must be in [0, Rows()); the window's row and column are added to
// index the surface's own array.
const z16s* MatTemplatedz16s::Row(int row) const {
  return static_cast<const z16s*>(zArray2_Row(heights_.Get(), static_cast<zSize>(window_.row + row))) + window_.col;
}

// Converts through the Extremes range and discards the returned map.
MatTemplatedz8u& MatTemplatedz8u::operator=(const MatTemplatedz16s& source) {
  AssignHeights(source, HeightGreyRange::Extremes);
  return *this;
}

HeightGreyMap MatTemplatedz8u::AssignHeights(const MatTemplatedz16s& source, HeightGreyRange range) {
  const zPoint3d64f offset = source.Offset(), scale = source.Scale();
  // An empty source clears the arrays but keeps its offset and scale.
  if (source.Empty()) {
    Clear();
    offset_ = {offset.x, offset.y, offset.z};
    scale_ = scale;
    return {};
  }
  const int rows = source.Rows(), cols = source.Cols();
  Reshape(rows, cols);
  // The row step of the surface array, in items, is measured from two row pointers; for a single
  // row no step is needed, so cols is passed.
  const ptrdiff_t stride = rows > 1 ? source.Row(1) - source.Row(0) : cols;
  const HeightGreyMap map = HeightsToGrey(source.Row(0), stride, rows, cols, static_cast<z8u*>(zArray2_Data(pixels_.Get())),
                                          static_cast<z8u*>(zArray2_Data(mask_.Get())), cols, range);
  // Grey levels are heights above the base plane; z is placed where that plane crosses the image's
  // centre, so grey times scale.z plus offset.z is a height there.
  const double centre = map.plane[0] + map.plane[1] * (cols - 1) / 2.0 + map.plane[2] * (rows - 1) / 2.0;
  // If the conversion found no heights, z keeps the source offset and one grey step is a 255th of
  // scale.z; otherwise grey 0 sits at centre + low. For example, low -20, high 235 and scale.z
  // 0.01 give 0.01 per grey step.
  offset_ = {offset.x, offset.y, map.empty ? offset.z : offset.z + (centre + map.low) * scale.z};
  scale_ = {scale.x, scale.y, map.empty ? scale.z / 255.0 : scale.z * (map.high - map.low) / 255.0};
  return map;
}

// Each pass gives every frontier pixel the rounded mean of its known 8-neighbours; those pixels
// then count as known, and their missing neighbours form the next layer.
void Inpaint(const cv::Mat& src, const cv::Mat& mask, cv::Mat& dst, double /*radius*/, int /*method*/) {
  src.copyTo(dst);
  // dst already holds src, so an absent or mismatched mask leaves that copy as the result.
  if (mask.empty() || src.empty() || mask.size() != src.size()) return;
  const int rows = src.rows, cols = src.cols;
  // 0 known, 1 missing, 2 queued for the current layer.
  std::vector<uint8_t> state(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  std::vector<int> frontier, next;
  size_t missing = 0;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* m = mask.ptr<uint8_t>(r);
    for (int c = 0; c < cols; ++c) {
      if (!m[c]) continue;
      state[static_cast<size_t>(r) * cols + c] = 1;
      ++missing;
    }
  }
  if (missing == 0) return;
  // With every pixel missing there is nothing to average, so the whole image becomes 0.
  if (missing == state.size()) {
    dst.setTo(0);
    return;
  }
  // Checks whether any of the 8 neighbours (the pixel itself excluded) lies inside the image and
  // is known.
  const auto touchesKnown = [&](int r, int c) {
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int rr = r + dr, cc = c + dc;
        if ((dr || dc) && rr >= 0 && rr < rows && cc >= 0 && cc < cols &&
            state[static_cast<size_t>(rr) * cols + cc] == 0)
          return true;
      }
    return false;
  };
  // The first layer is made of the missing pixels that touch a known one; marking them 2 keeps
  // them from being queued twice.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const size_t i = static_cast<size_t>(r) * cols + c;
      if (state[i] == 1 && touchesKnown(r, c)) {
        state[i] = 2;
        frontier.push_back(static_cast<int>(i));
      }
    }
  }
  std::vector<uint8_t> values;
  while (!frontier.empty()) {
    values.resize(frontier.size());
    for (size_t k = 0; k < frontier.size(); ++k) {
      const int r = frontier[k] / cols, c = frontier[k] % cols;
      int sum = 0, n = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
          if (state[static_cast<size_t>(rr) * cols + cc] != 0) continue;
          sum += dst.at<uint8_t>(rr, cc);
          ++n;
        }
      // Values for the whole layer are computed before any is written, so pixels in one layer
      // never average one another; for example, sum 301 over n 3 gives (301 + 1) / 3 = 100.
      values[k] = static_cast<uint8_t>(n ? (sum + n / 2) / n : 0);
    }
    next.clear();
    // Writes the layer's values and marks its pixels known, so the next layer can average from
    // them.
    for (size_t k = 0; k < frontier.size(); ++k) {
      const int r = frontier[k] / cols, c = frontier[k] % cols;
      dst.at<uint8_t>(r, c) = values[k];
      state[static_cast<size_t>(frontier[k])] = 0;
    }
    // Missing neighbours of this layer are queued once each, because their state moves from 1 to
    // 2.
    for (int i : frontier) {
      const int r = i / cols, c = i % cols;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
          const size_t j = static_cast<size_t>(rr) * cols + cc;
          if (state[j] == 1) {
            state[j] = 2;
            next.push_back(static_cast<int>(j));
          }
        }
    }
    frontier.swap(next);
  }
}

} // namespace Nd::Vision
