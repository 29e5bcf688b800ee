// Regions on uniform surfaces: the whole surface as a box, and the flexible list of boxes whose
// points a tool cuts out of a surface.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <Tl/Object.h>
#include <Tl/Params.h>
#include <TlVision/TlVision.h>
#include <NdVision/Region.h>

namespace Nd::ZykHelper {

// The whole surface, centre style: x and y at the middle of its columns and rows, z in the middle of
// its heights (offset z and height 0 without any height). Region3d's default for a null surface.
zAPI Nd::Vision::Region3d<double> GetFullSurfaceRegion(TvSurfaceMsg surface);

// A rectangle of surface points: first column x, first row y, width columns, height rows.
struct SurfaceBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const SurfaceBox&, const SurfaceBox&) = default;
};

// One box of a flexible region: centre x and y, width and length (world units), z angle (degrees).
class zAPI SurfaceBoxParams : public Tl::Params::Group {
public:
  SurfaceBoxParams();
  Tl::Params::Value<double> x{0.0}, y{0.0}, width{5.0}, length{5.0}, zAngle{0.0};
};

// Between minCount and maxCount boxes, or the whole surface. Members: "fullSurface" (bool, default
// true), "count" (limits minCount to maxCount) and "Region0" ... "Region<maxCount-1>", each "used"
// while its index is below the count. Points are taken from the surface given to SetSurface.
class zAPI FlexibleSurfaceRegion : public Tl::Params::Group {
public:
  FlexibleSurfaceRegion(int32_t minCount, int32_t maxCount);
  ~FlexibleSurfaceRegion() override;

  Tl::Params::Value<bool> fullSurface{true};
  Tl::Params::Value<int32_t> count;

  int32_t MaxCount() const { return static_cast<int32_t>(boxes_.size()); }
  SurfaceBoxParams& Box(int32_t index) { return *boxes_.at(static_cast<size_t>(index)); }
  // Boxes in use: every box below the count (clamped to the limits); one for the whole surface.
  int32_t ActiveCount() const;
  void RefreshUsedFlags();

  // The surface whose points the boxes select (shared until the next call; null forgets it).
  void SetSurface(TvSurfaceMsg surface);
  // The surface points of region `index` (those whose position lies inside the box), as their
  // bounding rectangle; empty for an index not in use, without a surface or beside it.
  SurfaceBox GetBoundingBox(int32_t index) const;
  // A z8u array of the bounding box's rows and columns, 1 for each point of the region. With
  // `withHeightsOnly` the points without a height (null) are left out as well. Null for an empty box.
  Tl::Object GetMask(int32_t index, bool withHeightsOnly, zAlloc alloc = nullptr) const;

private:
  bool Inside(int32_t index, int64_t col, int64_t row) const;

  std::vector<std::unique_ptr<SurfaceBoxParams>> boxes_;
  int32_t minCount_;
  Tl::Object surface_;
};

} // namespace Nd::ZykHelper
