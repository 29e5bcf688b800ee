// The topographic tool base: owns one element of the topographic engine, declares the engine's inputs
// and the outputs its switches select, and runs the engine on each input set.
#pragma once
#include <NdZykHelper/NdCommonTool.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <zApi/zDefs.h>

namespace Nd::Tools {

class zAPI TopoGeomTool : public Nd::Tools::CommonTool {
public:
  // Creates the element; when the engine refuses, the tool has none (GetElement answers null).
  TopoGeomTool();
  ~TopoGeomTool() override;
  TopoGeomTool(const TopoGeomTool&) = delete;
  TopoGeomTool& operator=(const TopoGeomTool&) = delete;

  // The tool's engine element; owned by this base; null when the engine refused to make one.
  ZykElement* GetElement() const { return element_; }

protected:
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
  ZykElement* element_ = nullptr;
};

} // namespace Nd::Tools
