// The host's tool base: keeps the declared inputs and outputs, the parameter root and the host, turns
// the host's calls into the tool's Execute and UpdateParams, and delivers sends to the host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <Tl/Params.h>
#include <TlCommon/IActionTarget.h>
#include <TlCommon/IMetricsKeeper.h>
#include <TlPipe/ITool.h>
#include <TlPipe/InputSet.h>
#include <TlPipe/IToolHost.h>
#include <zApi/zDefs.h>

namespace TlPipe::Tools {

class zAPI CommonTool : public ITool, public TlCommon::IActionTarget, public TlCommon::IMetricsKeeper {
public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  CommonTool();
  ~CommonTool() override;

  // ITool
  using ITool::Init; // each tool implements Init(IToolHost&) and calls the protected form below
  ToolLifeCycle LifeCycle() const override { return lifeCycle_; }
  void UpdateLifeCycle(ToolLifeCycle state) override;
  unsigned InterfaceVersion() const override;
  // Throws Tl::Exception(zERROR_NOT_READY) before Init.
  Tl::Params::Group& BeginUpdateParams(const char* reason) override;
  // Closes the outermost BeginUpdateParams: OnParamsChanged, then the ParamsChangedEvent.
  void EndUpdateParams() override;
  bool UpdateDynamicParams() override { return false; }
  Tl::Params::Group* Params() const override { return params_; }
  Event<ParamsChangeType>& ParamsChangedEvent() override { return paramsChanged_; }
  Tl::Params::Group* OutputParams(size_t index) const override;
  const char* ParamsVersion() const override;
  bool SupportedParamsVersion(const char* version) const override;
  size_t InputCount() const override { return inputs_.size(); }
  const ToolInputInfo& InputAt(size_t index) const override;
  ToolInputInfo& InputAt(size_t index) override;
  size_t OutputCount() const override { return outputs_.size(); }
  const ToolOutputInfo& OutputAt(size_t index) const override;
  ToolOutputInfo& OutputAt(size_t index) override;
  bool AsyncModeEnabled() const override { return false; }
  void SetBatched(bool batched) override { batched_ = batched; }
  bool IsBatched() const override { return batched_; }
  size_t BatchSize() const override { return 1; }
  // Input sets run since the last Start.
  size_t BatchIndex() const override { return batchIndex_; }
  void Start() override;
  void Stop() override;
  // Builds an InputSet of `inputs` and calls OnAllInputsReady. Throws Tl::Exception(zERROR_NOT_READY)
  // before Init and (zERROR_PARAMETER) for an input the tool did not declare or a missing required one.
  bool ProcessInputSet(MessageInput* inputs, size_t count) override;
  // Collects inputs until every enabled, non-optional input has arrived, then runs them as one set.
  bool Process(const MessageInput& input) override;
  TlCommon::IActionTarget* ActionTarget() override { return this; }
  TlCommon::IMetricsKeeper* MetricsKeeper() override { return this; }
  void SetToolAllocator(void* allocator) override { toolAlloc_ = allocator; }
  void* ToolAlloc() override { return toolAlloc_; }
  void SetToolId(std::string id) override { toolId_ = std::move(id); }
  const std::string& ToolId() const override { return toolId_; }
  bool SetToolGroupId(std::string id) override;
  const std::string& ToolGroupId() const override { return groupId_; }
  // Copies the saved values (by key path) into the parameter root and lets the tool react.
  void OnCreate(std::shared_ptr<Tl::Params::Group> saved) override;

  // TlCommon::IActionTarget: no actions unless a tool adds some.
  std::vector<TlCommon::ActionInfo> ListActions() const override { return {}; }
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action) const override;
  // Throws Tl::Exception(zERROR_NOT_FOUND) for an action the tool does not list.
  std::shared_ptr<Tl::Params::Group> InvokeAction(const std::string& action,
                                                  const Tl::Params::Group& params) override;

  // TlCommon::IMetricsKeeper: the number of input sets run ("InputSets") and failed ("Failures").
  Tl::Properties::Structure& UpdateMetrics() override;
  void ResetMetrics() override;

  // The host given to Init; null before.
  IToolHost* Host() const { return host_; }

protected:
  // Keeps the host and the parameter root (which must outlive the tool's use of it).
  void Init(IToolHost& host, Tl::Params::Group& params);

  // Hands `message` to the host on `output` (dropped while the output is disabled). `flags` is the
  // sender's word, not interpreted here. Throws Tl::Exception(zERROR_NOT_READY) before Init and
  // (zERROR_PARAMETER) for an output not declared by this tool or a null message.
  virtual void Send(ToolOutputInfo& output, Tl::Object message, int flags);
  virtual void OnAllInputsReady(InputSet& inputs);
  virtual void OnParamsChanged();
  virtual void OnInputSourceChanged(ToolInputInfo input);
  virtual void OnInputRouted(ToolInputInfo input, InputRoutedInfo routed);
  virtual void OnOutputParamsChanged(ToolOutputInfo& output);
  virtual void OnLifeCycleUpdated();
  virtual void UpdateFromRoutedInput(bool force);
  virtual void UpdateFromRoutedInput(PipeDataType type);
  virtual void Execute(InputSet& inputs) = 0;
  virtual void UpdateParams();

  // Declarations. `index` npos appends; an id used twice throws Tl::Exception(zERROR_PARAMETER). The
  // answered reference stays valid until that entry is removed. After Init the host is told.
  ToolInputInfo& AddInput(const std::string& id, size_t index = npos);
  void RemoveInput(size_t index);
  ToolOutputInfo& AddOutput(const std::string& id, size_t index = npos);
  void RemoveOutput(size_t index);
  ToolInputInfo* FindInput(const std::string& id);
  ToolOutputInfo* FindOutput(const std::string& id);
  // Index of a declared entry, npos when absent.
  size_t InputIndex(const std::string& id) const;
  size_t OutputIndex(const std::string& id) const;
  // Tells the host that the declarations changed (after Init only).
  void NotifyInterfaceChanged();

  // A string message: `length` bytes of `text`, or the whole text when length is npos; `position` is
  // kept unless all three are the double null.
  void SendString(ToolOutputInfo& output, const char* text, size_t length, const zPoint3d64f& position);

private:
  bool RequiredInputsPresent(std::span<const MessageInput> inputs) const;

  IToolHost* host_ = nullptr;
  Tl::Params::Group* params_ = nullptr;
  std::vector<std::unique_ptr<ToolInputInfo>> inputs_;
  std::vector<std::unique_ptr<ToolOutputInfo>> outputs_;
  Event<ParamsChangeType> paramsChanged_;
  ToolLifeCycle lifeCycle_ = ToolLifeCycle::Created;
  int updateDepth_ = 0;
  bool batched_ = false;
  size_t batchIndex_ = 0;
  uint64_t inputSets_ = 0;
  uint64_t failures_ = 0;
  void* toolAlloc_ = nullptr;
  std::string toolId_;
  std::string groupId_;
  std::vector<MessageInput> pending_; // Process: inputs of the set being collected
  // The input set ProcessInputSet hands over, refilled for every set so that steady frames allocate
  // nothing; a set handed over from inside another one's Execute gets a set of its own.
  InputSet set_;
  bool setInUse_ = false;
  Tl::Properties::Structure metrics_;
};

} // namespace TlPipe::Tools
