#include <NdZykHelper/FlexibleSurfaceRegion.h>

#include <algorithm>
#include <string>
#include <Tl/Exception.h>
#include <Tl/TlGetText.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace Nd::ZykHelper {

namespace {

std::string NdText(const char* msgid) {
  const char* text = Tl::TlGetText::DGetText("nd", msgid);
  return text ? text : "";
}

template <class M> void DeclarePoints(Tl::Params::Group& group, M& member, const char* key, const char* label,
                                      int32_t min) {
  group.AddMember(member, key, NdText(label));
  member.EnableMinimum();
  member.SetMinimum(min);
  member.EnableUnits();
  member.SetUnits(NdText("pts"));
}

} // namespace

SurfaceRegionBox::SurfaceRegionBox() {
  AddMember(shape, "Shape", NdText("Shape"));
  shape.AddOption(RegionShape::Rectangle, NdText("Rectangle"));
  shape.AddOption(RegionShape::Ellipse, NdText("Ellipse"));
  AddMember(x, "X", NdText("X"));
  x.EnableUnits();
  x.SetUnits(NdText("pts"));
  AddMember(y, "Y", NdText("Y"));
  y.EnableUnits();
  y.SetUnits(NdText("pts"));
  DeclarePoints(*this, width, "Width", "Width", 1);
  DeclarePoints(*this, length, "Length", "Length", 1);
}

SurfaceRegionBox::~SurfaceRegionBox() = default;

FlexibleSurfaceRegion::FlexibleSurfaceRegion(int32_t minCount, int32_t maxCount) {
  static constexpr const char* origin = "Nd::ZykHelper::FlexibleSurfaceRegion::FlexibleSurfaceRegion";
  if (maxCount < 1 || minCount < 0 || minCount > maxCount) TL_THROW(zERROR_PARAMETER, origin);
  AddMember(multipleRegions, "MultipleRegions", NdText("Multiple Regions"));
  regionCount = std::max(minCount, 1);
  AddMember(regionCount, "RegionCount", NdText("Region Count"));
  regionCount.EnableMinimum();
  regionCount.SetMinimum(minCount);
  regionCount.EnableMaximum();
  regionCount.SetMaximum(maxCount);
  regionCount.EnableUsed();
  regions.reserve(static_cast<size_t>(maxCount));
  for (int32_t i = 0; i < maxCount; ++i) {
    auto& box = *regions.emplace_back(std::make_unique<SurfaceRegionBox>());
    AddMember(box, "Region" + std::to_string(i), NdText("Region") + " " + std::to_string(i + 1));
    box.EnableUsed();
  }
  RefreshUsed();
}

FlexibleSurfaceRegion::~FlexibleSurfaceRegion() = default;

int32_t FlexibleSurfaceRegion::Count() const {
  const auto available = static_cast<int32_t>(regions.size());
  if (!multipleRegions.Get()) return std::min(available, 1);
  return std::clamp(regionCount.Get(), 0, available);
}

void FlexibleSurfaceRegion::RefreshUsed() {
  regionCount.SetUsed(multipleRegions.Get());
  const int32_t count = Count();
  for (size_t i = 0; i < regions.size(); ++i) regions[i]->SetUsed(static_cast<int32_t>(i) < count);
}

zStatus FlexibleSurfaceRegion::GetBoundingBox(int32_t index, int32_t* x, int32_t* y, int32_t* width,
                                              int32_t* height) const {
  if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) return zERROR_PARAMETER;
  *x = *y = *width = *height = 0;
  if (index < 0 || index >= Count()) return zOK;
  const SurfaceRegionBox& box = *regions[static_cast<size_t>(index)];
  *x = box.x.Get();
  *y = box.y.Get();
  // A size the host never lets through (below 1) is no region.
  *width = std::max(box.width.Get(), 0);
  *height = std::max(box.length.Get(), 0);
  return zOK;
}

zStatus FlexibleSurfaceRegion::GetMask(int32_t index, bool inside, zArray2* mask, zAlloc alloc) const {
  if (mask == nullptr) return zERROR_PARAMETER;
  int32_t x = 0, y = 0, w = 0, h = 0;
  zStatus status = GetBoundingBox(index, &x, &y, &w, &h);
  if (status != zOK) return status;
  status = zArray2_Construct(mask, z8u_Type(), static_cast<zSize>(h), static_cast<zSize>(w), alloc);
  if (status != zOK || w == 0 || h == 0) return status;
  const bool ellipse = regions[static_cast<size_t>(index)]->shape.Get() == RegionShape::Ellipse;
  const double rx = w / 2.0, ry = h / 2.0;
  for (int32_t r = 0; r < h; ++r) {
    auto* row = static_cast<z8u*>(zArray2_Row(*mask, static_cast<zSize>(r)));
    const double dy = (r + 0.5 - ry) / ry;
    for (int32_t c = 0; c < w; ++c) {
      const double dx = (c + 0.5 - rx) / rx;
      const bool in = !ellipse || dx * dx + dy * dy <= 1.0;
      row[c] = in == inside ? 1 : 0;
    }
  }
  return zOK;
}

} // namespace Nd::ZykHelper
