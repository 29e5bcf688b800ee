// A plug-in held by a plug-in library; the host finds the kinds it knows by dynamic_cast.
#pragma once
#include <zApi/zDefs.h>

namespace TlPlugin {

class zAPI IPlugin {
public:
  IPlugin() = default;
  IPlugin(const IPlugin&) = delete;
  IPlugin& operator=(const IPlugin&) = delete;
  virtual ~IPlugin();
};

} // namespace TlPlugin
