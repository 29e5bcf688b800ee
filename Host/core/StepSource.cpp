// {"from": "step/output"}: an earlier step's output. Each input set of that step that sent on the
// output gives one input set here, with the messages it sent, in order.

#include "HostError.h"
#include "InputSource.h"

namespace TlPryx {
namespace {

class StepSource : public InputSource {
public:
  explicit StepSource(std::vector<std::vector<Tl::Object>> sets) : sets_(std::move(sets)) {}
  bool Next(std::vector<Tl::Object>& messages) override {
    messages.clear();
    // Once every set has been handed out, each later call returns false with `messages` empty.
    if (next_ == sets_.size()) return false;
    messages = sets_[next_++];
    return true;
  }
  double ShareRead() const override {
    // No sets counts as fully read, so there is no division by zero; with 4 sets and 1 handed out
    // the share is 0.25.
    return sets_.empty() ? 1.0 : static_cast<double>(next_) / static_cast<double>(sets_.size());
  }

private:
  std::vector<std::vector<Tl::Object>> sets_;
  size_t next_ = 0;
};

} // namespace

std::unique_ptr<InputSource> MakeStepSource(const Json& spec, const SourceContext& context) {
  CheckSourceMembers(spec, {"kind", "from"}, context);
  const Json& from = RequireSourceMember(spec, "from", context);
  if (!from.is_string()) throw HostError(context.where + ": \"from\" must be a text \"step/output\"");
  const std::string route = from.get<std::string>();
  const size_t slash = route.find('/');
  // Exactly one slash with text on both sides: "read/Code" passes, while "/Code", "read/", "a/b/c"
  // and "readCode" fail.
  if (slash == std::string::npos || slash == 0 || slash + 1 == route.size() || route.find('/', slash + 1) != std::string::npos)
    throw HostError(context.where + ": route " + Quoted(route) + " is not of the form \"step/output\"");
  const std::string stepName = route.substr(0, slash);
  const std::string outputId = route.substr(slash + 1);

  const StepRecord* step = nullptr;
  // The loop does not stop at a match, so when two earlier steps share a name the last one wins.
  if (context.earlierSteps)
    for (const StepRecord& earlier : *context.earlierSteps)
      if (earlier.name == stepName) step = &earlier;
  if (!step) throw HostError(context.where + ": route " + Quoted(route) + " names no earlier step " + Quoted(stepName));
  bool declared = false;
  // The output only has to be declared; if it recorded nothing, the source simply has no sets.
  for (const auto& output : step->outputs) declared = declared || output.Id() == outputId;
  if (!declared) throw HostError(context.where + ": route " + Quoted(route) + ": step " + Quoted(stepName) +
                                 " has no output " + Quoted(outputId));

  std::vector<std::vector<Tl::Object>> sets;
  size_t lastSet = 0;
  for (const RecordedOutput& record : step->recorded) {
    if (record.outputId != outputId) continue;
    // A new set begins whenever the input-set number differs from the previous record's, so
    // consecutive records of one input set join. The empty check covers the first record, whose
    // input set may be 0, the starting lastSet. Input sets that sent nothing on this output give
    // no set here.
    if (sets.empty() || record.inputSet != lastSet) sets.emplace_back();
    sets.back().push_back(record.message);
    lastSet = record.inputSet;
  }
  return std::make_unique<StepSource>(std::move(sets));
}

} // namespace TlPryx
