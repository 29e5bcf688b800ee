// Job files on any text, up to the size tlpryx reads: the file read, its parameter values applied to a
// small parameter tree (refusals quote them), then every input source the job names, made in an empty
// folder and asked for a few input sets. A bad job is a HostError, never a crash.
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include <HostError.h>
#include <InputSource.h>
#include <JobFile.h>
#include <ParamStore.h>
#include <Tl/Params.h>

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

// One member of each kind a parameter value can set.
struct FuzzParams : Tl::Params::Group {
  FuzzParams() : Tl::Params::Group("Params") {
    AddMember(flag, "flag", "Flag");
    AddMember(count, "count", "Count");
    AddMember(ratio, "ratio", "Ratio");
    AddMember(name, "name", "Name");
  }
  Tl::Params::Value<bool> flag{false};
  Tl::Params::Value<int32_t> count{3};
  Tl::Params::Value<double> ratio{0.5};
  Tl::Params::Value<std::string> name{"start"};
};

void ApplyAll(const std::vector<std::pair<std::string, TlPryx::Json>>& values) {
  FuzzParams params;
  const TlPryx::ParamStore store(params);
  for (const auto& [path, value] : values) {
    try {
      store.Apply(path, value);
    } catch (const TlPryx::HostError&) {
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& folder = JobFolder();
  try {
    const TlPryx::JobSpec job = TlPryx::LoadJob(ZykFuzz::WriteInput("job.json", data, size));
    const std::vector<TlPryx::StepRecord> earlier;
    for (const TlPryx::StepSpec& step : job.steps) {
      ApplyAll(step.params);
      for (const TlPryx::ActionSpec& action : step.actions) ApplyAll(action.params);
      for (const TlPryx::InputSpec& input : step.inputs) {
        TlPryx::SourceContext context{folder, &earlier, nullptr, step.name + "/" + input.inputId, {}};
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
