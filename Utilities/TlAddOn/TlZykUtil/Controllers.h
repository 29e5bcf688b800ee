// Controller models by platform, in search order, and the default install destinations.
#pragma once
#include <string>
#include <vector>

namespace TlZykUtil {

using ControllerList = std::vector<std::string>;

const ControllerList& Arm7SensorControllers();
const ControllerList& Arm64TlMaxControllers();
const ControllerList& Arm64SensorControllers();

// Where a file goes when its manifest gives no Destination; throws for "win" and unknown platforms.
std::string TlZykUtils_GetDefaultDestination(const std::string& platform, const std::string& fileName);

} // namespace TlZykUtil
