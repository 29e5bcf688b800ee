/*
 * Lists the twelve placement output ids sensor by sensor, X to C, from Sensor1X to Sensor2C.
 */
#include "SideRotationFixtures.h"

namespace SideRotationTesting {

std::vector<std::string> PlacementIds() {
  std::vector<std::string> ids;
  for (const char* sensor : {"Sensor1", "Sensor2"})
    for (const char* value : {"X", "Y", "Z", "A", "B", "C"}) ids.push_back(std::string(sensor) + value);
  return ids;
}

} // namespace SideRotationTesting
