/*
 * Holds the controller-model list of each archive platform as a function-local static and pairs
 * the lists with their platform names in ArchivePlatforms. The platform search and ControllersOf
 * both walk that table in the same order. "win" has no entry, so it has no models. The default
 * destination maps a platform name to a fixed folder into which the file name is formatted.
 */
#include "Controllers.h"

#include <Tl/Exception.h>

#include "Bounded.h"

namespace TlZykUtil {

const ControllerList& Arm7SensorControllers() {
  static const ControllerList list{"Vaskel", "Orimb", "Orimb-Lite"};
  return list;
}

const ControllerList& Arm64TlMaxControllers() {
  static const ControllerList list{"Pavo T2", "Pavo NX", "Lumen NX", "Lumen AX"};
  return list;
}

const ControllerList& Arm64SensorControllers() {
  static const ControllerList list{"Tessor", "Quennet"};
  return list;
}

std::span<const PlatformControllers> ArchivePlatforms() {
  // Order matters: the platform search returns the first platform whose model appears in the
  // script text.
  static const PlatformControllers platforms[] = {
      {"linux_arm7", Arm7SensorControllers()},
      {"tlmax", Arm64TlMaxControllers()},
      {"linux_arm64", Arm64SensorControllers()},
  };
  return platforms;
}

const ControllerList* ControllersOf(std::string_view platform) {
  for (const PlatformControllers& p : ArchivePlatforms())
    if (platform == p.platform) return &p.models;
  return nullptr;
}

std::string TlZykUtils_GetDefaultDestination(const std::string& platform, const std::string& fileName) {
  constexpr const char* origin = "TlZykUtils_GetDefaultDestination";
  // The result is formatted into 512 bytes, so a file name that makes the destination longer than
  // 511 characters throws.
  if (platform == "tlmax") return Bounded::Printf(512, origin, "/app_main/lib/linux_arm64/%s", fileName.c_str());
  if (platform == "linux_arm64" || platform == "linux_arm7")
    return Bounded::Printf(512, origin, "/user/%s", fileName.c_str());
  // "win" throws zFAIL with an explanation; any other unlisted platform throws zERROR_UNAVAILABLE
  // without text.
  if (platform == "win") TL_THROW_TEXT(zFAIL, origin, "Default Destination for Windows Platform is Not Supported");
  TL_THROW(zERROR_UNAVAILABLE, origin);
}

} // namespace TlZykUtil
