// Job files on any text: parsing, then every input source the job names, made in an empty folder and
// asked for a few input sets. A bad job is a HostError, never a crash.
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include <HostError.h>
#include <InputSource.h>
#include <JobFile.h>

#include "../FuzzFile.h"

namespace {

// The job's folder, with a one-frame recording "rec.sot" that sources may name.
const std::filesystem::path& JobFolder() {
  static const std::filesystem::path folder = [] {
    std::vector<uint8_t> sot = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0}; // version, messages per frame, rows
    sot.resize(sot.size() + 6 * 8, 0);                          // time, encoder, offsets and scales
    const uint8_t points[] = {1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    sot.insert(sot.end(), std::begin(points), std::end(points)); // one point, no intensities
    ZykFuzz::WriteInput("rec.sot", sot.data(), sot.size());
    return ZykFuzz::ScratchFolder();
  }();
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto& folder = JobFolder();
  try {
    const TlPryx::JobSpec job = TlPryx::ParseJob(text, folder / "job.json");
    const std::vector<TlPryx::StepRecord> earlier;
    for (const TlPryx::StepSpec& step : job.steps) {
      for (const TlPryx::InputSpec& input : step.inputs) {
        TlPryx::SourceContext context{folder, &earlier, nullptr, step.name + "/" + input.inputId};
        try {
          auto source = TlPryx::MakeInputSource(input.kind, input.spec, context);
          std::vector<Tl::Object> messages;
          for (int i = 0; i < 4 && source->Next(messages); ++i) {
          }
        } catch (const TlPryx::HostError&) {
        }
      }
    }
  } catch (const TlPryx::HostError&) {
  }
  return 0;
}
