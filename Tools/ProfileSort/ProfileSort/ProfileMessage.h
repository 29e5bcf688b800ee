// Reading raw profile messages of the host.
#pragma once
#include <zApi/zObject.h>

#include <SotCodec/SotCodec.h>

namespace Nd::Tools {

// The values of a raw profile message as a sot record; the spans point into the message. Throws
// Tl::Exception(-997) with `origin` when `msg` is not a raw profile message.
Sot::Record ReadProfileRecord(zObject msg, const char* origin);

} // namespace Nd::Tools

namespace Nd::Tools {

// What the set-up of a surface reads from the first message of a frame.
struct ProfileGeometry {
  bool hasIntensity = false;
  zPoint3d64f offset{};
  zPoint3d64f scale{};
};

// Throws Tl::Exception(-997) with `origin` when `msg` is not a raw profile message.
ProfileGeometry ReadProfileGeometry(zObject msg, const char* origin);

} // namespace Nd::Tools
