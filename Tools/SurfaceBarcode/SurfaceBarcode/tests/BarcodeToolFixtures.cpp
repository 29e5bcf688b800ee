/*
 * Wraps a ProbeBarcode in a host ToolRunner that is initialised and started once at construction,
 * so each test can push one input set at a time and then read back what each output recorded. Run
 * puts the surface on "SurfaceInput" ahead of any extra inputs. Last, LastValue and LastText all
 * read the newest message recorded on the named output.
 */
#include "BarcodeToolFixtures.h"

namespace BarcodeTest {

HarnessedBarcode::HarnessedBarcode() : tool(std::make_shared<ProbeBarcode>()) {
  runner = std::make_unique<TlPryx::ToolRunner>(tool, TlPryx::RunnerOptions{"barcode"});
  runner->Init();
  runner->Start();
}

void HarnessedBarcode::Run(const Tl::Object& surface, std::vector<TlPipe::Tools::MessageInput> extra) {
  std::vector<TlPipe::Tools::MessageInput> set;
  set.push_back(TlPipe::Tools::MessageInput{"SurfaceInput", {surface}});
  for (auto& e : extra) set.push_back(std::move(e));
  runner->ProcessInputSet(std::move(set));
}

int HarnessedBarcode::RunStatus(const Tl::Object& surface) {
  try {
    // Any ToolError thrown by the run is turned into its status here, so callers never see the
    // exception.
    Run(surface);
  } catch (const TlPryx::ToolError& e) {
    return e.Status();
  }
  return 1;
}

zObject HarnessedBarcode::Last(const std::string& output) const {
  const auto on = runner->RecordedOn(output);
  // An output with nothing recorded gives null rather than indexing an empty list.
  return on.empty() ? nullptr : on.back()->message.Get();
}

double HarnessedBarcode::LastValue(const std::string& output) const {
  zObject m = Last(output);
  return TvMeasurementMsg_IsValid(m) ? TvMeasurementMsg_Value(m) : z64F_NULL;
}

std::string HarnessedBarcode::LastText(const std::string& output) const { return TvStringMsg_Text(Last(output)); }

} // namespace BarcodeTest
