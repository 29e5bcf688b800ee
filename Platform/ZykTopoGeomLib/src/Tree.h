// The built-in trees of the tool commands: the items they put into the element map, the defaults they
// give the element (sensor and frame limits, offered axes, editability answers) and their ports.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace ZykTopo {

struct Port {
  const char* id;
  const char* displayName;
  int32_t dataType;
};

struct TreeProfile {
  int command;
  std::vector<int> commandItems; // each followed by one value item
  int sensorMaxCount;
  int supportedSensorType;
  unsigned allowedAxes;
  int frameMaxCount;
  int outputMode; // second sensitivity of the item after the tool's command
  std::vector<std::pair<std::string_view, int>> editability; // answers other than the default 1
  std::vector<Port> inputs;
  unsigned outputSwitches;  // bit i: the tree has output switch i (Ports.cpp)
  unsigned defaultSwitches; // switches on after the tree is built
  // First and second sensitivity of the value item after each command item, in commandItems order.
  std::vector<std::pair<int, int>> itemDefaults{};
};

// Null for a command without a built-in tree.
const TreeProfile* FindTree(int command);

} // namespace ZykTopo
