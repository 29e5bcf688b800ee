// The fixed keys of a configuration file, each with how it is written and read.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "ConfigFile.h"

namespace ZykTopo {

struct ConfigField {
  std::string key;
  std::function<std::string(const ConfigSnapshot&)> write;
  // Empty on success, else why the value is refused.
  std::function<std::string(ConfigSnapshot&, std::string_view value, const ConfigLimits&)> read;
};

// In the order they are written and applied: each sensor's model before its other values, so that a
// model's catalogue defaults never override what the file holds.
const std::vector<ConfigField>& ConfigFields();

// Values as the file holds them.
std::string FormatValue(int v);
std::string FormatValue(unsigned v);
std::string FormatValue(double v);
std::string FormatValue(float v);
std::string FormatText(std::string_view text);
bool ParseValue(std::string_view text, int& v);
bool ParseValue(std::string_view text, unsigned& v);
bool ParseValue(std::string_view text, double& v);
bool ParseValue(std::string_view text, float& v);
bool ParseText(std::string_view text, std::string& v);

} // namespace ZykTopo
