// Entry points of the surface data load library: its own define function registers the tool.
#include <exception>
#include <NdZykHelper/CommonTool.h>

#include "SurfaceDataLoad.h"

namespace {

void LogDefineFailure(const Tl::Exception* e) noexcept {
  try {
    Tl::Logging::Tl_Log(16, __FILE__, Tl::Logging::LevelInternalError, "NdDefine_SurfaceDataLoadPlugin",
                        "EXCEPTION THROWN: ");
    if (e) {
      Tl::Exception::LogException(*e, 0);
      Tl::Exception::LogBackTrace(*e);
    }
  } catch (...) {
  }
}

} // namespace

ND_PLUGIN_EXPORT int NdDefine_SurfaceDataLoadPlugin(void** out) {
  try {
    if (!out) TL_THROW(zERROR_PARAMETER, "NdDefine_SurfaceDataLoadPlugin");
    TlPlugin::PluginLibPtr lib(TlPlugin::PluginLib::Create(std::string("SurfaceDataLoad"), Nd::Tools::kToolLibraryVersion));
    auto plugin = TlPipe::Tools::ToolPlugin::Create();
    lib->AddPlugin(plugin);
    TlPipe::Tools::ToolInfo& info = plugin->ToolInfos().emplace_back();
    Nd::Tools::SurfaceDataLoad::Describe(info);
    Nd::Tools::AddToolFactory<Nd::Tools::SurfaceDataLoad>(*plugin, info);
    *out = lib.release();
    return zOK;
  } catch (const Tl::Exception& e) {
    LogDefineFailure(&e);
    return e.Status() == zOK ? zFAIL : e.Status();
  } catch (const std::exception& e) {
    try {
      const Tl::Exception wrapped(16, __FILE__, zFAIL, "NdDefine_SurfaceDataLoadPlugin", e.what());
      LogDefineFailure(&wrapped);
    } catch (...) {
      LogDefineFailure(nullptr);
    }
    return zFAIL;
  } catch (...) {
    LogDefineFailure(nullptr);
    return zFAIL;
  }
}

ND_PLUGIN_EXPORT const char* TlPlugin_HostVersion() { return Nd::Tools::kHostVersion; }

ND_PLUGIN_EXPORT int TlPlugin_SetHostInfo(const std::string& hostVersion) {
  return Nd::Tools::StoreHostInfo(hostVersion);
}

ND_PLUGIN_EXPORT int TlPlugin_Create(void** out) { return NdDefine_SurfaceDataLoadPlugin(out); }

ND_PLUGIN_EXPORT int CreatePluginLib(void*) { return zERROR_NOT_IMPLEMENTED; }
