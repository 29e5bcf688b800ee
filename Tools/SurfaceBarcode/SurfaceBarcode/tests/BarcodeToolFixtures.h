// The barcode tool inside the host harness, with its state in reach of the tests.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include "SurfaceBarcode.h"
#include "ToolRunner.h"

namespace BarcodeTest {

class ProbeBarcode : public Nd::Tools::SurfaceBarcode {
public:
  SurfaceBarcodeParams& ToolParams() { return params; }
  Nd::Vision::MatTemplatedz8u* Kept() { return keptImage.get(); }
  int32_t LearnedFound() const { return learnedFound; }
  void SetSearcher(std::unique_ptr<Nd::Tools::CodeSearch> s) { searcher = std::move(s); }
  void EnableOutput(const std::string& id, bool on) { FindOutputById(id)->Enable(on); }
};

struct HarnessedBarcode {
  HarnessedBarcode();
  std::shared_ptr<ProbeBarcode> tool;
  std::unique_ptr<TlPryx::ToolRunner> runner;

  // One input set with `surface` on "SurfaceInput" (and any extra inputs).
  void Run(const Tl::Object& surface, std::vector<TlPipe::Tools::MessageInput> extra = {});
  // Status of the ToolError a run ended with, 1 when it ran.
  int RunStatus(const Tl::Object& surface);
  // The last message on `output` (null when none was sent).
  zObject Last(const std::string& output) const;
  double LastValue(const std::string& output) const;
  std::string LastText(const std::string& output) const;
  size_t Count(const std::string& output) const { return runner->RecordedOn(output).size(); }
};

} // namespace BarcodeTest
