// The tool interface the host drives. CommonTool implements everything but Execute.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <Tl/Params.h>
#include <TlCommon/IActionTarget.h>
#include <TlCommon/IMetricsKeeper.h>
#include <TlPipe/Event.h>
#include <TlPipe/MessageInput.h>
#include <TlPipe/ToolInputInfo.h>
#include <TlPipe/ToolOutputInfo.h>

namespace TlPipe::Tools {

class IToolHost;

class zAPI ITool {
public:
  enum class ToolLifeCycle { Created, Initialized, Started, Stopped };
  enum class ParamsChangeType { Values, Structure };

  ITool() = default;
  ITool(const ITool&) = delete;
  ITool& operator=(const ITool&) = delete;
  virtual ~ITool();

  virtual ToolLifeCycle LifeCycle() const = 0;
  virtual void UpdateLifeCycle(ToolLifeCycle state) = 0;
  virtual unsigned InterfaceVersion() const = 0;
  virtual void Init(IToolHost& host) = 0;
  // The parameter root for the host to change; EndUpdateParams then lets the tool react.
  virtual Tl::Params::Group& BeginUpdateParams(const char* reason) = 0;
  virtual void EndUpdateParams() = 0;
  virtual bool UpdateDynamicParams() = 0;
  // Null before Init.
  virtual Tl::Params::Group* Params() const = 0;
  virtual Event<ParamsChangeType>& ParamsChangedEvent() = 0;
  // Parameters of one output; null when it has none.
  virtual Tl::Params::Group* OutputParams(size_t index) const = 0;
  virtual const char* ParamsVersion() const = 0;
  virtual bool SupportedParamsVersion(const char* version) const = 0;
  virtual size_t InputCount() const = 0;
  // Throw Tl::Exception(zERROR_RANGE) outside the list.
  virtual const ToolInputInfo& InputAt(size_t index) const = 0;
  virtual ToolInputInfo& InputAt(size_t index) = 0;
  virtual size_t OutputCount() const = 0;
  virtual const ToolOutputInfo& OutputAt(size_t index) const = 0;
  virtual ToolOutputInfo& OutputAt(size_t index) = 0;
  virtual bool AsyncModeEnabled() const = 0;
  virtual void SetBatched(bool batched) = 0;
  virtual bool IsBatched() const = 0;
  virtual size_t BatchSize() const = 0;
  virtual size_t BatchIndex() const = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // One complete input set; answers whether the tool ran on it.
  virtual bool ProcessInputSet(MessageInput* inputs, size_t count) = 0;
  // One input on its own; the tool runs when every required input has arrived.
  virtual bool Process(const MessageInput& input) = 0;
  virtual TlCommon::IActionTarget* ActionTarget() = 0;
  virtual TlCommon::IMetricsKeeper* MetricsKeeper() = 0;
  virtual void SetToolAllocator(void* allocator) = 0;
  virtual void* ToolAlloc() = 0;
  virtual void SetToolId(std::string id) = 0;
  virtual const std::string& ToolId() const = 0;
  virtual bool SetToolGroupId(std::string id) = 0;
  virtual const std::string& ToolGroupId() const = 0;
  // Saved parameter values for a new tool (after Init); null leaves the defaults.
  virtual void OnCreate(std::shared_ptr<Tl::Params::Group> saved) = 0;
};

} // namespace TlPipe::Tools
