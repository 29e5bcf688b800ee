// The plug-in kind that carries tools: their descriptions and factories.
#pragma once
#include <list>
#include <memory>
#include <TlPipe/ToolInfo.h>
#include <TlPlugin/IPlugin.h>

namespace TlPipe::Tools {

class zAPI ToolPlugin : public TlPlugin::IPlugin {
public:
  static std::shared_ptr<ToolPlugin> Create();
  ~ToolPlugin() override;

  // Lists, so that references to entries stay valid while more are appended.
  std::list<ToolInfo>& ToolInfos() { return infos_; }
  const std::list<ToolInfo>& ToolInfos() const { return infos_; }
  std::list<std::shared_ptr<IToolFactory>>& Factories() { return factories_; }
  const std::list<std::shared_ptr<IToolFactory>>& Factories() const { return factories_; }

private:
  ToolPlugin() = default;
  std::list<ToolInfo> infos_;
  std::list<std::shared_ptr<IToolFactory>> factories_;
};

} // namespace TlPipe::Tools
