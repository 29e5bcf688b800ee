// Fixtures of the tool tests: the tool class with its state in reach, driven by the host harness, and
// frames from the scan simulator.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <TlPipe/MessageInput.h>
#include <scansim/ScanSimulator.h>

#include "ProfileSort.h"
#include "ToolRunner.h"

namespace ProfileSortTesting {

// The tool with its parameters, algorithm and current frame in reach of the tests.
class ProbeProfileSort : public Nd::Tools::ProfileSort {
public:
  using Nd::Tools::ProfileSort::Params; // the host's, beside this typed one
  ProfileSortParams& Params() { return params; }
  Nd::Tools::ProfileSortAlgo& Algo() { return algorithm; }
  const std::vector<Tl::Object>& FrameMessages() const { return frameMessages; }
  // Data outputs are declared disabled (the host enables what it routes); tests enable them here.
  void EnableOutput(const std::string& id);
};

// A probe inside the host harness, initialised.
struct HarnessedTool {
  HarnessedTool();
  std::shared_ptr<ProbeProfileSort> tool;
  std::unique_ptr<TlPryx::ToolRunner> runner;

  // One input set of `messages` on "Input".
  void Run(std::vector<Tl::Object> messages);
  // As Run, answering the ToolError status (1 when the set ran).
  int RunStatus(std::vector<Tl::Object> messages);
  std::vector<std::string> OutputIds() const;
  size_t Count(const std::string& outputId) const { return runner->RecordedOn(outputId).size(); }
};

// A small clean scan: one exposure of 200 points over 100 bins (X 5 .. 6.98 mm, 0.02 mm), rows 0.05
// mm apart, 10 lead rows, then `parts` parts of 40 rows with 25 empty rows after each; a 0.3 mm pad
// in rows 10 to 24 of each part over X 5.8 .. 6.2 mm (bins 40 to 59).
ScanSim::ScanConfig SmallScan(int32_t parts = 2);
// The tool parameters that match a scan's grid: X range, intervals and the filters off.
std::vector<std::pair<std::string, TlPryx::Json>> GridParams(const ScanSim::ScanConfig& config);

// Every frame of the scan as the messages of one input set.
std::vector<std::vector<Tl::Object>> ScanFrames(const ScanSim::ScanSimulator& simulator);

// Values of every measurement sent on `outputId`.
std::vector<double> MeasurementValues(const TlPryx::ToolRunner& runner, const std::string& outputId);

} // namespace ProfileSortTesting
