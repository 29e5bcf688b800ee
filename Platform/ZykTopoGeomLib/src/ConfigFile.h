// The engine's configuration file: a version line, then "key = value" lines. Doubles and floats are
// written in their shortest form that reads back to the same bits; texts are quoted with \" and \\.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include "Model.h"

namespace ZykTopo {

inline constexpr std::string_view kConfigVersionLine = "ZykTopoGeomConfig 1";
inline constexpr size_t kMaxConfigFileSize = 4u << 20;

// Everything a configuration file holds.
struct ConfigSnapshot {
  StoredGlobals globals;
  SensorConfigData sensors;
};

struct ConfigLimits {
  int sensorMaxCount = ZYK_SENSOR_COUNT;
  int frameMaxCount = ZYK_FRAME_COUNT;
};

std::string WriteConfig(const ConfigSnapshot& config);

// Reads `text` into `config`, which holds the values that keys absent from the file keep. Only keys for
// which `accept` answers true may appear. Answers an empty text on success, else what is wrong and
// where; `config` may then be half-filled, so callers parse into a copy.
std::string ReadConfig(std::string_view text, ConfigSnapshot& config, const ConfigLimits& limits,
                       const std::function<bool(std::string_view key)>& accept);

// A fresh configuration as a new element holds it.
ConfigSnapshot DefaultConfig();

} // namespace ZykTopo
