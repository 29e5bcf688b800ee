/*
 * Drives a SurfaceOcr tool through the host's ToolRunner and unpacks what one input set produced.
 * Run starts the runner only if it has not started, sends the surface on SurfaceInput, and sorts
 * each message recorded since then by output id into a Reading. It also keeps the log records
 * written in the meantime, including Start's.
 */
#include "OcrToolFixtures.h"

#include <cstddef>
#include <TlVision/TlVision.h>

namespace OcrTesting {

std::string Reading::Text() const { return TvStringMsg_Text(text); }

double Reading::Found() const {
  return TvMeasurementMsg_IsValid(found) ? TvMeasurementMsg_Value(found) : z64F_NULL;
}

std::string Reading::Label() const {
  if (TpGraphic_LabelCount(render) == 0) return {};
  return TpGraphicLabel_Text(TpGraphic_LabelAt(render, 0));
}

HarnessedOcr::HarnessedOcr(std::vector<std::pair<std::string, TlPryx::Json>> params)
    : tool(std::make_shared<ProbeSurfaceOcr>()) {
  runner = std::make_unique<TlPryx::ToolRunner>(tool, TlPryx::RunnerOptions{"ocr"});
  runner->Init();
  // Set before the test's own parameters, so a test that passes EngineTimeout overrides this
  // maximum.
  runner->SetParam("EngineTimeout", Nd::Tools::SurfaceOcrParams::kMaxEngineTimeoutMs);
  runner->SetParams(params);
}

void HarnessedOcr::Cover() { runner->SetParam("Regions/fullSurface", true); }

void HarnessedOcr::Box(const OcrText::TextSurface& surface, int x, int y, int width, int length) {
  // Centred on the box's points, half a pitch short of the next ones.
  const double px = surface.scale[0], py = surface.scale[1];
  // With offset 10, pitch 0.5, x 2 and width 4, the centre is 10 + (2 + 1.5) × 0.5 = 11.75, midway
  // between points 2 and 5, and the width is 3.5 × 0.5 = 1.75.
  runner->SetParams({{"Regions/fullSurface", false},
                     {"Regions/Region0/x", surface.offset[0] + (x + (width - 1) / 2.0) * px},
                     {"Regions/Region0/y", surface.offset[1] + (y + (length - 1) / 2.0) * py},
                     {"Regions/Region0/width", (width - 0.5) * px},
                     {"Regions/Region0/length", (length - 0.5) * py}});
}

std::vector<std::string> Reading::Logged(uint64_t level) const {
  std::vector<std::string> texts;
  for (const auto& record : logs)
    if (record.level == level) texts.push_back(record.text);
  return texts;
}

Reading HarnessedOcr::Run(const Tl::Object& surfaceMsg) {
  // Counted before Start, so the reading's logs include what Start wrote on the first run.
  const size_t logsBefore = runner->Logs().size();
  if (!runner->Started()) runner->Start();
  // Only messages recorded from here on belong to this input set.
  const size_t before = runner->Recorded().size();
  Reading reading;
  std::vector<TlPipe::Tools::MessageInput> set;
  set.push_back(TlPipe::Tools::MessageInput{"SurfaceInput", {surfaceMsg}});
  try {
    // A ToolError leaves ran false and stores the tool's status; any other exception reaches the
    // test.
    reading.ran = runner->ProcessInputSet(std::move(set));
  } catch (const TlPryx::ToolError& e) {
    reading.status = e.Status();
  }
  const auto& recorded = runner->Recorded();
  reading.sends = recorded.size() - before;
  for (size_t i = before; i < recorded.size(); ++i) {
    const auto& r = recorded[i];
    zObject msg = r.message.Get();
    // A later message on the same output replaces an earlier one in the Reading, while sends
    // counts every one of them.
    if (r.outputId == "Text") reading.text = msg;
    else if (r.outputId == "Found") reading.found = msg;
    else if (r.outputId == "DiagnosticImage") reading.diagnostic = msg;
    else if (r.outputId == "ToolRender") reading.render = msg;
  }
  const auto logs = runner->Logs();
  // Skips the records that existed before this run, so each Reading holds only its own logs.
  reading.logs.assign(logs.begin() + static_cast<std::ptrdiff_t>(logsBefore), logs.end());
  return reading;
}

std::vector<std::string> HarnessedOcr::UserMessages() const {
  std::vector<std::string> texts;
  for (const auto& m : runner->UserMessages()) texts.push_back(m.text);
  return texts;
}

} // namespace OcrTesting
