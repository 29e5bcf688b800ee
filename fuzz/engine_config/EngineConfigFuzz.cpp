// The engine's configuration file reader on any text. A file it accepts writes back to a text that
// reads again to the same configuration; anything else is a refusal that says why.
#include <cstdlib>
#include <string_view>

#include "ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto acceptAll = [](std::string_view) { return true; };
  ZykTopo::ConfigSnapshot config = ZykTopo::DefaultConfig();
  const std::string problem = ZykTopo::ReadConfig(text, config, {}, acceptAll);
  if (!problem.empty()) return 0;

  const std::string written = ZykTopo::WriteConfig(config);
  ZykTopo::ConfigSnapshot again = ZykTopo::DefaultConfig();
  if (!ZykTopo::ReadConfig(written, again, {}, acceptAll).empty()) std::abort();
  if (ZykTopo::WriteConfig(again) != written) std::abort();
  return 0;
}
