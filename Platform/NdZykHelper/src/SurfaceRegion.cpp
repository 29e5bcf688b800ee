// Surface regions: the whole surface and the flexible box list.
#include <NdZykHelper/SurfaceRegion.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <Tl/Exception.h>
#include <Tl/TlGetText.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace Nd::ZykHelper {

namespace {

// Marks a 16-bit height with no data. Points holding it are skipped by height ranges and masks.
constexpr z16s kNullHeight = -32768;
// Looks up the label's translation in the "nd" text domain.
std::string Label(const char* text) { return Tl::TlGetText::DGetText("nd", text); }

struct Geometry {
  zPoint3d64f offset{}, scale{};
  int64_t cols = 0, rows = 0;
};

// For anything that is not a surface message, all fields stay zero.
Geometry GeometryOf(TvSurfaceMsg surface) {
  Geometry g;
  if (!TvSurfaceMsg_Is(surface)) return g;
  g.offset = TvSurfaceMsg_Offset(surface);
  g.scale = TvSurfaceMsg_Scale(surface);
  g.cols = static_cast<int64_t>(TvSurfaceMsg_Width(surface));
  g.rows = static_cast<int64_t>(TvSurfaceMsg_Length(surface));
  return g;
}

// Whether a point lies in a box; geometry and angle taken once, for loops over many points.
class BoxTest {
public:
  // Computes the angle's cosine and sine once. fabs makes a negative width or length act like a
  // positive one.
  BoxTest(const Geometry& g, const SurfaceBoxParams& box)
      : g_(g), x_(box.x), y_(box.y), halfW_(std::fabs(box.width) / 2.0), halfL_(std::fabs(box.length) / 2.0),
        cos_(std::cos(box.zAngle * std::numbers::pi / 180.0)), sin_(std::sin(box.zAngle * std::numbers::pi / 180.0)) {}
  // Maps the grid point to world x and y, then rotates it by minus the angle into the box's own
  // frame. Example: box at (0,0), 2 by 2, angle 90 gives cos 0 and sin 1. The point (0,1) becomes
  // u=1, v=0, which is inside.
  bool operator()(int64_t col, int64_t row) const {
    const double wx = g_.offset.x + static_cast<double>(col) * g_.scale.x - x_;
    const double wy = g_.offset.y + static_cast<double>(row) * g_.scale.y - y_;
    const double u = cos_ * wx + sin_ * wy;
    const double v = -sin_ * wx + cos_ * wy;
    // A small tolerance keeps points on the border inside despite rounding.
    constexpr double kTol = 1e-9;
    return std::fabs(u) <= halfW_ + kTol && std::fabs(v) <= halfL_ + kTol;
  }

private:
  Geometry g_;
  double x_, y_, halfW_, halfL_, cos_, sin_;
};

} // namespace

// Returns a region covering the whole grid, centred at offset plus half the extent. Example: 100
// columns at scale x 0.1 give width 10 and x = offset x + 5. The z range comes from the valid
// 16-bit heights.
Nd::Vision::Region3d<double> GetFullSurfaceRegion(TvSurfaceMsg surface) {
  Nd::Vision::Region3d<double> region;
  if (!TvSurfaceMsg_Is(surface)) return region;
  const Geometry g = GeometryOf(surface);
  region.width = static_cast<double>(g.cols) * g.scale.x;
  region.length = static_cast<double>(g.rows) * g.scale.y;
  region.x = g.offset.x + region.width / 2.0;
  region.y = g.offset.y + region.length / 2.0;
  // lo stays above hi when there are no 16-bit heights or none are valid. The region is then flat
  // at offset z.
  int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
  zArray2 heights = TvSurfaceMsg_PointsArray(surface, 0);
  if (heights && zArray2_ItemType(heights) == z16s_Type()) {
    const auto* h = static_cast<const z16s*>(zArray2_Data(heights));
    const zSize n = zArray2_Rows(heights) * zArray2_Cols(heights);
    for (zSize i = 0; i < n; ++i) {
      if (h[i] == kNullHeight) continue;
      lo = std::min<int>(lo, h[i]);
      hi = std::max<int>(hi, h[i]);
    }
  }
  if (lo > hi) {
    region.z = g.offset.z;
    region.height = 0;
  } else {
    // Example: lo -100, hi 300, scale z 0.01 and offset z 5 give z = 5 + 100*0.01 = 6 and height
    // 4.
    region.z = g.offset.z + (lo + hi) / 2.0 * g.scale.z;
    region.height = std::fabs((hi - lo) * g.scale.z);
  }
  return region;
}

// Registers the five box fields with their keys, translated labels and units.
SurfaceBoxParams::SurfaceBoxParams() {
  const struct {
    Tl::Params::Value<double>* member;
    const char* key;
    const char* label;
    const char* units;
  } entries[] = {{&x, "x", "X", "mm"},
                 {&y, "y", "Y", "mm"},
                 {&width, "width", "Width (X)", "mm"},
                 {&length, "length", "Length (Y)", "mm"},
                 {&zAngle, "zAngle", "Z Angle", "deg"}};
  for (const auto& e : entries) {
    AddMember(*e.member, e.key, Label(e.label));
    e.member->EnableUnits();
    e.member->SetUnits(e.units);
  }
}

// count starts at 1 clamped into the range from minCount to the larger of minCount and maxCount,
// with negative minCount read as 0. Example: (0,4) gives 1, (3,5) gives 3 and (0,0) gives 0.
FlexibleSurfaceRegion::FlexibleSurfaceRegion(int32_t minCount, int32_t maxCount)
    : count(std::clamp<int32_t>(1, std::max(0, minCount), std::max({0, minCount, maxCount}))),
      minCount_(std::max(0, minCount)) {
  const int32_t maxBoxes = std::max(minCount_, maxCount);
  AddMember(fullSurface, "fullSurface", Label("Full Surface"));
  AddMember(count, "count", Label("Region Count"));
  count.EnableMinimum();
  count.SetMinimum(minCount_);
  count.EnableMaximum();
  count.SetMaximum(maxBoxes);
  // Creates one box per possible region, with keys "Region0" onwards and labels numbered from 1.
  for (int32_t i = 0; i < maxBoxes; ++i) {
    boxes_.push_back(std::make_unique<SurfaceBoxParams>());
    const std::string n = std::to_string(i);
    AddMember(*boxes_.back(), "Region" + n, Label("Region") + std::string(" ") + std::to_string(i + 1));
  }
  RefreshUsedFlags();
}

FlexibleSurfaceRegion::~FlexibleSurfaceRegion() = default;

// Full surface counts as exactly one region. Otherwise count is kept within its limits.
int32_t FlexibleSurfaceRegion::ActiveCount() const {
  if (fullSurface) return 1;
  return std::clamp<int32_t>(count, minCount_, MaxCount());
}

// With full surface, count and every box are marked unused. Otherwise only the first ActiveCount
// boxes are marked used.
void FlexibleSurfaceRegion::RefreshUsedFlags() {
  const int32_t active = fullSurface ? 0 : ActiveCount();
  count.SetUsed(!fullSurface);
  for (int32_t i = 0; i < MaxCount(); ++i) boxes_[static_cast<size_t>(i)]->SetUsed(i < active);
}

// Anything that is not a surface message clears the stored surface, so later geometry is all zero
// and bounding boxes come out empty.
void FlexibleSurfaceRegion::SetSurface(TvSurfaceMsg surface) {
  surface_ = TvSurfaceMsg_Is(surface) ? Tl::Object::Share(surface) : Tl::Object();
}

// index is not range-checked here. Callers should keep it below ActiveCount.
bool FlexibleSurfaceRegion::Inside(int32_t index, int64_t col, int64_t row) const {
  if (fullSurface) return true;
  return BoxTest(GeometryOf(surface_.Get()), *boxes_[static_cast<size_t>(index)])(col, row);
}

// Returns the smallest grid rectangle (x, y, width, height) holding every point inside the box. It
// is empty for an index out of range, an empty surface, a zero or non-finite scale, or a box with
// no point inside.
SurfaceBox FlexibleSurfaceRegion::GetBoundingBox(int32_t index) const {
  const Geometry g = GeometryOf(surface_.Get());
  if (index < 0 || index >= ActiveCount() || g.cols <= 0 || g.rows <= 0) return {};
  if (fullSurface) return {0, 0, static_cast<int32_t>(g.cols), static_cast<int32_t>(g.rows)};
  if (!(g.scale.x != 0 && g.scale.y != 0 && std::isfinite(g.scale.x) && std::isfinite(g.scale.y))) return {};
  const SurfaceBoxParams& box = *boxes_[static_cast<size_t>(index)];
  const double a = box.zAngle * std::numbers::pi / 180.0;
  const double hw = std::fabs(box.width) / 2.0, hl = std::fabs(box.length) / 2.0;
  // Gives the half extents of the turned box along the axes. Example: width 4, length 2 and angle
  // 90 give ex 1 and ey 2.
  const double ex = std::fabs(std::cos(a)) * hw + std::fabs(std::sin(a)) * hl;
  const double ey = std::fabs(std::sin(a)) * hw + std::fabs(std::cos(a)) * hl;
  // Converts world coordinates to fractional grid indexes. A negative scale reverses the order,
  // which the swaps below undo.
  double c0 = (box.x - ex - g.offset.x) / g.scale.x, c1 = (box.x + ex - g.offset.x) / g.scale.x;
  double r0 = (box.y - ey - g.offset.y) / g.scale.y, r1 = (box.y + ey - g.offset.y) / g.scale.y;
  if (c0 > c1) std::swap(c0, c1);
  if (r0 > r1) std::swap(r0, r1);
  if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(r0) || !std::isfinite(r1)) return {};
  // Clip in double before converting: a box far beside the surface must not overflow the integers.
  const double colFirst = std::max(0.0, std::ceil(c0 - 1e-9));
  // The 1e-9 margin matches BoxTest's tolerance, so points on the border are not cut off by
  // rounding.
  const double colLast = std::min(static_cast<double>(g.cols - 1), std::floor(c1 + 1e-9));
  const double rowFirst = std::max(0.0, std::ceil(r0 - 1e-9));
  const double rowLast = std::min(static_cast<double>(g.rows - 1), std::floor(r1 + 1e-9));
  if (colFirst > colLast || rowFirst > rowLast) return {};
  // Shrink to the points that really lie inside (a turned box leaves its corners empty).
  const BoxTest inside(g, box);
  // maxC staying at -1 means no point passed the test.
  int64_t minC = INT64_MAX, maxC = -1, minR = INT64_MAX, maxR = -1;
  for (auto row = static_cast<int64_t>(rowFirst); row <= static_cast<int64_t>(rowLast); ++row) {
    for (auto col = static_cast<int64_t>(colFirst); col <= static_cast<int64_t>(colLast); ++col) {
      if (!inside(col, row)) continue;
      minC = std::min(minC, col);
      maxC = std::max(maxC, col);
      minR = std::min(minR, row);
      maxR = std::max(maxR, row);
    }
  }
  if (maxC < 0) return {};
  // Widths are inclusive. Example: columns 3 to 7 give x 3 and width 5.
  return {static_cast<int32_t>(minC), static_cast<int32_t>(minR), static_cast<int32_t>(maxC - minC + 1),
          static_cast<int32_t>(maxR - minR + 1)};
}

// Builds an 8-bit mask the size of the bounding box, with 1 for points inside and 0 elsewhere.
// With withHeightsOnly and 16-bit heights, null heights are also 0. An empty box gives an empty
// object.
Tl::Object FlexibleSurfaceRegion::GetMask(int32_t index, bool withHeightsOnly, zAlloc alloc) const {
  static constexpr const char* origin = "Nd::ZykHelper::FlexibleSurfaceRegion::GetMask";
  const SurfaceBox box = GetBoundingBox(index);
  if (box.Empty()) return {};
  Tl::Object mask;
  TL_CHECK(zArray2_Construct(mask.Out(), z8u_Type(), static_cast<zSize>(box.height),
                             static_cast<zSize>(box.width), alloc),
           origin);
  zArray2 heights = TvSurfaceMsg_PointsArray(surface_.Get(), 0);
  const bool checkHeights = withHeightsOnly && heights && zArray2_ItemType(heights) == z16s_Type();
  const bool whole = fullSurface;
  const BoxTest inside(GeometryOf(surface_.Get()), *boxes_[static_cast<size_t>(index)]);
  for (int32_t r = 0; r < box.height; ++r) {
    auto* out = static_cast<z8u*>(zArray2_Row(mask.Get(), static_cast<zSize>(r)));
    const int64_t row = box.y + r;
    // The row pointer covers a full surface row, so it is indexed below by the absolute column,
    // not by the mask column.
    const auto* h = checkHeights ? static_cast<const z16s*>(zArray2_Row(heights, static_cast<zSize>(row))) : nullptr;
    for (int32_t c = 0; c < box.width; ++c) {
      const int64_t col = box.x + c;
      bool in = whole || inside(col, row);
      if (in && h != nullptr && h[col] == kNullHeight) in = false;
      out[c] = in ? 1 : 0;
    }
  }
  return mask;
}

} // namespace Nd::ZykHelper
