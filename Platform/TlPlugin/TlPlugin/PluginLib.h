// The plug-in library object a tool library hands to the host: its name, version word and plug-ins.
// Created by Create, owned by whoever receives it, freed with Destroy. Everything under it (plug-ins,
// tool descriptions, factories) may run code of the tool library that made it: destroy it before that
// library is unloaded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <TlPlugin/IPlugin.h>

namespace TlPlugin {

class zAPI PluginLib {
public:
  // Throws Tl::Exception(-997) for an empty name.
  static PluginLib* Create(std::string name, uint32_t version);
  static void Destroy(PluginLib* lib) noexcept; // null-safe

  PluginLib(const PluginLib&) = delete;
  PluginLib& operator=(const PluginLib&) = delete;

  // Throws Tl::Exception(-997) for a null plug-in.
  void AddPlugin(std::shared_ptr<IPlugin> plugin);
  const std::string& Name() const { return name_; }
  uint32_t Version() const { return version_; }
  const std::vector<std::shared_ptr<IPlugin>>& Plugins() const { return plugins_; }

private:
  PluginLib(std::string name, uint32_t version);
  ~PluginLib();

  std::string name_;
  uint32_t version_;
  std::vector<std::shared_ptr<IPlugin>> plugins_;
};

struct PluginLibDeleter {
  void operator()(PluginLib* lib) const noexcept { PluginLib::Destroy(lib); }
};
using PluginLibPtr = std::unique_ptr<PluginLib, PluginLibDeleter>;

} // namespace TlPlugin
