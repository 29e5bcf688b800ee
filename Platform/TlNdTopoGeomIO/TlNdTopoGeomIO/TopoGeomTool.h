// The topographic tool base: owns one element of the topographic engine, declares the engine's inputs
// and the outputs its switches select, and runs the engine on each input set.
#pragma once
#include <utility>
#include <NdZykHelper/NdCommonTool.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <zApi/zDefs.h>

namespace Nd::Tools {

class zAPI TopoGeomTool : public Nd::Tools::CommonTool {
public:
  // Creates the element and has its messages relayed to the host log; when the engine refuses, the
  // tool has no element (GetElement answers null).
  TopoGeomTool();
  ~TopoGeomTool() override;
  TopoGeomTool(const TopoGeomTool&) = delete;
  TopoGeomTool& operator=(const TopoGeomTool&) = delete;

  // The tool's engine element; owned by this base; null when the engine refused to make one.
  ZykElement* GetElement() const { return element_; }

  // The host's Process stays callable beside the input-set one below.
  using TlPipe::Tools::CommonTool::Process;

protected:
  // Runs `operation` without relaying the engine's messages to the host log: for an operation that logs
  // the engine's message itself (the configuration file list), so that no message shows twice.
  template <class F> decltype(auto) Unrelayed(F&& operation) {
    const RelayPause pause(*this);
    return std::forward<F>(operation)();
  }

  // Declares the inputs of the element's tree that the tool does not have yet.
  void SetInputInfo();
  // Makes the engine outputs the tool declares exactly those the engine's switches select now: new
  // ones are added (with `formatFlag` as their format flag), deselected ones removed. `changed` tells
  // afterwards whether the declared outputs changed.
  void UpdateDynamicOutput(bool& changed, int formatFlag);
  // Runs the engine on the input set and sends each result on its output. An input set without
  // results sends the null message of every enabled output, or, with none, is reported to the host as
  // ending without outputs.
  void Process(InputSet& inputs);

  // Older saved tools: nothing to convert or hide yet.
  virtual void ConvertOlderTool(const char* version);
  virtual void HideOlderParams();

private:
  class RelayPause {
  public:
    explicit RelayPause(TopoGeomTool& tool) : tool_(tool), was_(tool.relayPaused_) { tool_.relayPaused_ = true; }
    ~RelayPause() { tool_.relayPaused_ = was_; }
    RelayPause(const RelayPause&) = delete;
    RelayPause& operator=(const RelayPause&) = delete;

  private:
    TopoGeomTool& tool_;
    bool was_;
  };

  // Logs each engine message at its level as the engine posts it.
  static void RelayMessage(void* context, int kind, const char* text);

  ZykElement* element_ = nullptr;
  bool relayPaused_ = false;
};

} // namespace Nd::Tools
