// Controller models by platform, in search order, and the default install destinations.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TlZykUtil {

using ControllerList = std::vector<std::string>;

const ControllerList& Arm7SensorControllers();
const ControllerList& Arm64TlMaxControllers();
const ControllerList& Arm64SensorControllers();

// An archive platform and the controller models that stand for it.
struct PlatformControllers {
  const char* platform;
  const ControllerList& models;
};
// The archive platforms in the order the platform search takes them.
std::span<const PlatformControllers> ArchivePlatforms();
// The controller models of an archive platform; null for any other platform.
const ControllerList* ControllersOf(std::string_view platform);

// Where a file goes when its manifest gives no Destination; throws for "win" and unknown platforms.
std::string TlZykUtils_GetDefaultDestination(const std::string& platform, const std::string& fileName);

} // namespace TlZykUtil
