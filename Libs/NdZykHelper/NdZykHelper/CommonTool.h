// Plug-in entry of a tool library: registration of its one tool with the host's plug-in library object,
// and the exported C entry points (ND_DEFINE_TOOL_PLUGIN in the library's one registration file).
// Each tool library compiles its own copy of this header.
#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <TlPipe/ToolFactory.h>
#include <TlPipe/ToolInfo.h>
#include <TlPipe/ToolPlugin.h>
#include <TlPlugin/PluginLib.h>
#include <zApi/zDefs.h>

namespace Nd::Tools {

// The host version the libraries are built against; answered, never compared.
inline constexpr const char* kHostVersion = "8.6.12.2";

// One version word: major << 24 | minor << 16 | release << 8 | build, each masked to 8 bits.
constexpr uint32_t PluginVersion(uint32_t major, uint32_t minor, uint32_t release, uint32_t build) {
  return (major & 0xFFu) << 24 | (minor & 0xFFu) << 16 | (release & 0xFFu) << 8 | (build & 0xFFu);
}
inline constexpr uint32_t kToolLibraryVersion = PluginVersion(1, 0, 0, 0);
static_assert(kToolLibraryVersion == 0x01000000u);

inline std::shared_ptr<TlPipe::Tools::ToolPlugin> AddToolPlugin(TlPlugin::PluginLib& lib) {
  auto plugin = TlPipe::Tools::ToolPlugin::Create();
  lib.AddPlugin(plugin);
  return plugin;
}

inline TlPipe::Tools::ToolInfo& AddToolInfo(TlPipe::Tools::ToolPlugin& plugin) {
  return plugin.ToolInfos().emplace_back();
}

template <class T>
TlPipe::Tools::ToolInfo& AddToolFactory(TlPipe::Tools::ToolPlugin& plugin, TlPipe::Tools::ToolInfo& info) {
  auto factory = std::make_shared<TlPipe::Tools::ToolFactory<T>>();
  plugin.Factories().push_back(factory);
  info.SetFactory(std::move(factory));
  return info;
}

template <class T> TlPipe::Tools::ToolInfo& AddTool(TlPipe::Tools::ToolPlugin& plugin) {
  TlPipe::Tools::ToolInfo& info = AddToolInfo(plugin);
  T::Describe(info);
  return AddToolFactory<T>(plugin, info);
}

namespace detail {
// The failure log of the registration: the fixed line 64 of this header, then, when the failure is
// one the host can describe, the exception and where it was thrown. A failing log must not turn a
// refused registration into a crash.
inline void LogRegistrationFailure(const Tl::Exception* e) noexcept {
  try {
    Tl::Logging::Tl_Log(64, __FILE__, Tl::Logging::LevelInternalError, "Nd::Tools::CreateNdPluginLib",
                        "EXCEPTION THROWN: ");
    if (e != nullptr) {
      Tl::Exception::LogException(*e, 0);
      Tl::Exception::LogBackTrace(*e);
    }
  } catch (...) {
  }
}
} // namespace detail

// Builds the plug-in library object `name`/`version` with one tool plug-in holding tool T (flag 0; any
// other flag registers no tool) and writes it to *out. Answers 1; on failure the exception's status
// (Tl::Exception) or 0 (anything else), with *out untouched and nothing leaked. A null `out` or `name`
// fails with zERROR_PARAMETER.
template <class T> int CreateNdPluginLib(void** out, const char* name, unsigned version, int flag) noexcept {
  try {
    if (out == nullptr || name == nullptr)
      TL_THROW(zERROR_PARAMETER, "Nd::Tools::CreateNdPluginLib");
    TlPlugin::PluginLibPtr lib(TlPlugin::PluginLib::Create(std::string(name), version));
    if (flag == 0) {
      auto plugin = AddToolPlugin(*lib);
      AddTool<T>(*plugin);
    }
    *out = lib.release();
    return zOK;
  } catch (const Tl::Exception& e) {
    detail::LogRegistrationFailure(&e);
    // An exception carrying the success status must still read as a failure.
    return e.Status() == zOK ? zFAIL : e.Status();
  } catch (const std::exception& e) {
    try {
      // The host's exception logger takes its own type; a standard exception is logged as one.
      const Tl::Exception wrapped(64, __FILE__, zFAIL, "Nd::Tools::CreateNdPluginLib", e.what());
      detail::LogRegistrationFailure(&wrapped);
    } catch (...) {
      detail::LogRegistrationFailure(nullptr); // no room to describe it: the line alone
    }
    return zFAIL;
  } catch (...) {
    // Not an exception type the host can describe; the log line still says where it failed.
    detail::LogRegistrationFailure(nullptr);
    return zFAIL;
  }
}

// TlPlugin_SetHostInfo of every tool library: stores a copy of the host's version and answers 1. The
// version is only shown; a tool loads whatever becomes of storing it.
inline int StoreHostInfo(const std::string& hostVersion) noexcept {
  try {
    ::TlPipe::Tools::ToolInfo::SetHostAppVersion(std::string(hostVersion));
  } catch (...) {
  }
  return 1;
}

} // namespace Nd::Tools

#define ND_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The five entry points of a tool library registering ToolClass under LibName.
#define ND_DEFINE_TOOL_PLUGIN(ToolClass, LibName)                                                    \
  ND_PLUGIN_EXPORT const char* TlPlugin_HostVersion() { return ::Nd::Tools::kHostVersion; }         \
  ND_PLUGIN_EXPORT int TlPlugin_SetHostInfo(const std::string& hostVersion) {                        \
    return ::Nd::Tools::StoreHostInfo(hostVersion);                                                  \
  }                                                                                                  \
  ND_PLUGIN_EXPORT int CreateNdPluginDefineLib(void** out) {                                         \
    return ::Nd::Tools::CreateNdPluginLib<ToolClass>(out, LibName, ::Nd::Tools::kToolLibraryVersion, 0); \
  }                                                                                                  \
  ND_PLUGIN_EXPORT int TlPlugin_Create(void** out) { return CreateNdPluginDefineLib(out); }          \
  ND_PLUGIN_EXPORT int CreatePluginLib(void*) { return zERROR_NOT_IMPLEMENTED; }
