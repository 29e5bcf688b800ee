// Loads a tool library the way the host does: dlopen, the entry points TlPlugin_HostVersion,
// TlPlugin_SetHostInfo and TlPlugin_Create in this order, then tools through the registered factory.
// The library stays loaded while its plug-in library object or any tool object made from it lives.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <TlPipe/ITool.h>
#include <TlPipe/ToolInfo.h>
#include <TlPlugin/PluginLib.h>

namespace TlPryx {

// The host version this host reports to the libraries; a library built for another major is refused.
inline constexpr const char* kHostVersionText = "8.6.12.2";

class PluginLibrary : public std::enable_shared_from_this<PluginLibrary> {
public:
  // HostError when the file cannot be loaded, misses an entry point, was built for another host
  // major version, or TlPlugin_Create fails.
  static std::shared_ptr<PluginLibrary> Load(const std::filesystem::path& file);

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary();

  const std::filesystem::path& File() const { return file_; }
  const TlPlugin::PluginLib& Lib() const { return *lib_; }
  // The tools of every tool plug-in of the library, in registration order.
  std::vector<const TlPipe::Tools::ToolInfo*> Tools() const;
  // The library's one tool; HostError when it registers none or several.
  const TlPipe::Tools::ToolInfo& Tool() const;
  // A new tool object from the tool's factory; it keeps this library loaded until it is destroyed.
  std::shared_ptr<TlPipe::Tools::ITool> CreateTool(const TlPipe::Tools::ToolInfo& info);

private:
  struct DlCloser {
    void operator()(void* handle) const;
  };

  PluginLibrary(std::filesystem::path file, void* handle);

  std::filesystem::path file_;
  std::unique_ptr<void, DlCloser> handle_; // declared first: closed last
  TlPlugin::PluginLibPtr lib_;
};

} // namespace TlPryx
