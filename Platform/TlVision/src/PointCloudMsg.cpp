// Point clouds (raw surfaces): rows x cols of points in mm, null points with a z that is not a number.
#include <cmath>
#include <limits>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::PointCloudObject;

zStatus TvPointCloudMsg_Construct(TvPointCloudMsg* msg, zSize width, zSize length, zBool hasIntensity, zAlloc) {
  return tlvision::Make<PointCloudObject>(msg, [&](PointCloudObject& obj) {
    // This checks that width times length fits in zSize before multiplying. A width of 0 skips the
    // check, which also avoids dividing by zero, and yields an empty cloud.
    if (width != 0 && length > std::numeric_limits<zSize>::max() / width) return zERROR_PARAMETER;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    obj.width = width;
    obj.length = length;
    // Every cell starts with NaN coordinates, so unfilled points read as null points.
    obj.points.assign(width * length, zPoint3d32f{nan, nan, nan});
    obj.hasIntensity = hasIntensity != 0;
    // Intensities exist only when requested, one per point and starting at 0.
    if (obj.hasIntensity) obj.intensity.assign(width * length, 0);
    return zOK;
  });
}

zBool TvPointCloudMsg_Is(zObject msg) { return As<PointCloudObject>(msg) != nullptr; }

zSize TvPointCloudMsg_Width(TvPointCloudMsg msg) { return tlvision::Field(msg, &PointCloudObject::width); }

zSize TvPointCloudMsg_Length(TvPointCloudMsg msg) { return tlvision::Field(msg, &PointCloudObject::length); }

zPoint3d32f* TvPointCloudMsg_Points(TvPointCloudMsg msg) {
  auto* m = As<PointCloudObject>(msg);
  return m && !m->points.empty() ? m->points.data() : nullptr;
}

zBool TvPointCloudMsg_HasIntensity(TvPointCloudMsg msg) {
  auto* m = As<PointCloudObject>(msg);
  return m && m->hasIntensity;
}

z8u* TvPointCloudMsg_Intensity(TvPointCloudMsg msg) {
  auto* m = As<PointCloudObject>(msg);
  // The result is null for an empty cloud even when HasIntensity answers true.
  return m && !m->intensity.empty() ? m->intensity.data() : nullptr;
}

// A null pointer counts as a null point. Only z is tested, so a point with a NaN x and a real z is
// not null.
zBool TvPointCloud_IsNullPoint(const zPoint3d32f* point) { return point == nullptr || std::isnan(point->z); }
