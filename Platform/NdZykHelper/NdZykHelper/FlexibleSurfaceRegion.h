// A parameter group of up to a fixed number of regions drawn on a surface, in point indices (x the
// first column, y the first row), each a rectangle or an ellipse inscribed in its box. The group knows
// nothing of the surface it is used on: callers clip its boxes to their arrays.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <Tl/Params.h>
#include <zApi/zDefs.h>
#include <zApi/zObject.h>

namespace Nd::ZykHelper {

enum class RegionShape : int32_t { Rectangle = 0, Ellipse = 1 };

class zAPI SurfaceRegionBox : public Tl::Params::Group {
public:
  SurfaceRegionBox();
  ~SurfaceRegionBox() override;
  Tl::Params::Enum<RegionShape> shape{RegionShape::Rectangle};
  Tl::Params::Value<int32_t> x{0};
  Tl::Params::Value<int32_t> y{0};
  Tl::Params::Value<int32_t> width{100};
  Tl::Params::Value<int32_t> length{100};
};

class zAPI FlexibleSurfaceRegion : public Tl::Params::Group {
public:
  // Offers between minCount and maxCount regions (maxCount at least 1; minCount at most maxCount).
  FlexibleSurfaceRegion(int32_t minCount, int32_t maxCount);
  ~FlexibleSurfaceRegion() override;

  // Off: only the first region applies and the count is not in use.
  Tl::Params::Value<bool> multipleRegions{true};
  Tl::Params::Value<int32_t> regionCount{1};
  std::vector<std::unique_ptr<SurfaceRegionBox>> regions;

  // Regions that apply now.
  int32_t Count() const;
  // Marks the count and the regions that apply as used, the others as not used.
  void RefreshUsed();
  // The box of region `index` (0 0 0 0 for a region that does not apply).
  zStatus GetBoundingBox(int32_t index, int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
  // A new z8u array of the box's length (rows) and width (columns): 1 where a point lies in the region's
  // shape (`inside` true) or outside it (`inside` false), else 0. A region that does not apply gives
  // an empty array. zERROR_PARAMETER for a null `mask`.
  zStatus GetMask(int32_t index, bool inside, zArray2* mask, zAlloc alloc) const;
};

} // namespace Nd::ZykHelper
