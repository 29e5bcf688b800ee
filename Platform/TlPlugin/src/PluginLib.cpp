// The plug-in library object handed from a tool library to the host.
#include <Tl/Exception.h>
#include <TlPlugin/PluginLib.h>

namespace TlPlugin {

IPlugin::~IPlugin() = default;

PluginLib::PluginLib(std::string name, uint32_t version) : name_(std::move(name)), version_(version) {}
PluginLib::~PluginLib() = default;

// An empty name throws before anything is allocated. Otherwise the caller owns the result and must
// free it with Destroy.
PluginLib* PluginLib::Create(std::string name, uint32_t version) {
  if (name.empty()) TL_THROW_TEXT(zERROR_PARAMETER, "TlPlugin::PluginLib::Create", "empty library name");
  return new PluginLib(std::move(name), version);
}

// Deleting null does nothing, so Destroy(nullptr) is allowed.
void PluginLib::Destroy(PluginLib* lib) noexcept { delete lib; }

// Null is refused; plug-ins stay shared and in the order they were added.
void PluginLib::AddPlugin(std::shared_ptr<IPlugin> plugin) {
  if (!plugin) TL_THROW_TEXT(zERROR_PARAMETER, "TlPlugin::PluginLib::AddPlugin", "null plug-in");
  plugins_.push_back(std::move(plugin));
}

} // namespace TlPlugin
