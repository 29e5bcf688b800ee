// Fixtures of the tool tests: the tool with its state in reach, driven by the host harness, and
// surfaces with rendered text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <Tl/Logging.h>
#include <Tl/Object.h>
#include <ocrtext/TextSurface.h>

#include "SurfaceOcr.h"
#include "ToolRunner.h"

namespace OcrTesting {

class ProbeSurfaceOcr : public Nd::Tools::SurfaceOcr {
public:
  SurfaceOcrParams& ProbeParams() { return params; }
  bool ModelsReady() const { return modelsReady; }
  const std::string& Folder() const { return trainedDataFolder; }
  // Another trained-data folder in place of the one found at Init; before the first Start.
  void UseFolder(const std::string& folder) { trainedDataFolder = folder; }
  void Refresh() { UpdateParams(); }
};

// What one input set sent on each output (null when nothing was sent on it).
struct Reading {
  bool ran = false;
  int status = 1; // the tool's status when it failed
  size_t sends = 0;
  zObject text = nullptr, found = nullptr, diagnostic = nullptr, render = nullptr;
  std::vector<Tl::Logging::LogRecord> logs; // what the tool logged, its Start included
  // The texts logged at `level`.
  std::vector<std::string> Logged(uint64_t level) const;
  std::string Text() const;
  double Found() const; // the double null for an invalid measurement
  std::string Label() const;
};

// The local threshold that a tilted, noisy height map needs: a global split cuts along the slope, and the
// multiplier keeps the plane's noise out of the text.
inline std::vector<std::pair<std::string, TlPryx::Json>> LocalThreshold() {
  return {{"ThresholdMode", "Local"}, {"ThresholdMultiplier", 1.2}};
}

// Readings in tests are not bounded by the engine's default timeout, which a loaded machine or an
// emulator may need; tests of the timeout set their own.
struct HarnessedOcr {
  explicit HarnessedOcr(std::vector<std::pair<std::string, TlPryx::Json>> params = {});
  std::shared_ptr<ProbeSurfaceOcr> tool;
  std::unique_ptr<TlPryx::ToolRunner> runner;

  // The whole surface as the region, or a box of width x length points from column x, row y of it.
  void Cover();
  void Box(const OcrText::TextSurface& surface, int x, int y, int width, int length);
  // One input set with the surface message; the runner is started first when it is not.
  Reading Run(const Tl::Object& surfaceMsg);
  std::vector<std::string> UserMessages() const;
};

} // namespace OcrTesting
