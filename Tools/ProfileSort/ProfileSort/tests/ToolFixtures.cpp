/*
 * Test scaffolding around the ProfileSort probe and the scan simulator. HarnessedTool wraps a
 * ProbeProfileSort in a TlPryx::ToolRunner and initialises it in its constructor, so Run,
 * RunStatus, OutputIds and Count can be called right away; each Run sends one input set on
 * "Input". SmallScan and GridParams describe the same grid, so the tool's bins and row spacing
 * line up with the simulated scan. ScanFrames turns every simulated frame into the messages of one
 * input set, and MeasurementValues reads back what the runner recorded on an output.
 */
#include "ToolFixtures.h"

#include <TlVision/TlVision.h>

#include "InputSource.h"

namespace ProfileSortTesting {

void ProbeProfileSort::EnableOutput(const std::string& id) {
  // FindOutputById can come back null; an unknown id is then ignored without an error.
  if (auto* output = FindOutputById(id)) output->SetEnabled(true);
}

HarnessedTool::HarnessedTool() : tool(std::make_shared<ProbeProfileSort>()) {
  // The runner shares ownership of the probe with `tool`, so tests can reach the tool's state
  // while the runner drives it.
  runner = std::make_unique<TlPryx::ToolRunner>(tool, TlPryx::RunnerOptions{"sort"});
  // Init runs here, so a harness is ready for input sets as soon as it is built.
  runner->Init();
}

void HarnessedTool::Run(std::vector<Tl::Object> messages) {
  std::vector<TlPipe::Tools::MessageInput> set;
  set.push_back(TlPipe::Tools::MessageInput{"Input", std::move(messages)});
  runner->ProcessInputSet(std::move(set));
}

int HarnessedTool::RunStatus(std::vector<Tl::Object> messages) {
  // Only TlPryx::ToolError is caught and turned into its status; any other exception still leaves
  // this method.
  try {
    Run(std::move(messages));
  } catch (const TlPryx::ToolError& e) {
    return e.Status();
  }
  return 1;
}

std::vector<std::string> HarnessedTool::OutputIds() const {
  std::vector<std::string> ids;
  for (const auto& output : runner->Outputs()) ids.push_back(output.Id());
  return ids;
}

// Each field is set explicitly, so the scan does not depend on the simulator's defaults for these
// fields.
ScanSim::ScanConfig SmallScan(int32_t parts) {
  ScanSim::ScanConfig c;
  c.exposures = 1;
  c.pointsPerExposure = 200;
  c.exposure[0] = {1.0, 20, false};
  c.xStart = 5.0;
  c.xInterval = 0.02;
  c.bins = 100;
  c.yStep = 0.05;
  c.leadRows = 10;
  c.partRows = 40;
  c.gapRows = 25;
  c.parts = parts;
  c.partXStart = 5.2;
  c.partXEnd = 6.8;
  // Every step between rows stays within the dynamic mask's 0.4 mm, so a clean scan rebuilds exactly.
  c.edgeRows = 3;
  c.edgeDrop = 0.6;
  c.padXStart = 5.8;
  c.padXEnd = 6.2;
  c.padFirstRow = 10;
  c.padRows = 15;
  c.padHeight = 0.3;
  c.darkXStart = 6.5;
  c.darkXEnd = 6.6;
  return c;
}

std::vector<std::pair<std::string, TlPryx::Json>> GridParams(const ScanSim::ScanConfig& c) {
  return {{"PreprocessingParams/ProfileStartX", c.xStart},
          {"PreprocessingParams/ProfileEndX", c.xStart + c.bins * c.xInterval},
          {"PreprocessingParams/ProfileInterval", c.xInterval},
          {"PreprocessingParams/YInterval", c.yStep},
          {"DisableAllFilters", true}};
}

std::vector<std::vector<Tl::Object>> ScanFrames(const ScanSim::ScanSimulator& simulator) {
  std::vector<std::vector<Tl::Object>> frames;
  ScanSim::SimFrame frame;
  for (size_t i = 0; i < simulator.FrameCount(); ++i) {
    // The same SimFrame is refilled on each pass; Messages then builds that frame's messages, so
    // frames[i] belongs to frame i.
    simulator.MakeFrame(i, frame);
    frames.push_back(simulator.Messages(frame));
  }
  return frames;
}

std::vector<double> MeasurementValues(const TlPryx::ToolRunner& runner, const std::string& outputId) {
  std::vector<double> values;
  // One value per recorded message; an output with nothing recorded gives an empty vector.
  for (const auto* recorded : runner.RecordedOn(outputId))
    values.push_back(TvMeasurementMsg_Value(recorded->message.Get()));
  return values;
}

} // namespace ProfileSortTesting
