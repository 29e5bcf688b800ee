/*
 * Reads a job file and turns its JSON into a JobSpec, refusing anything unexpected with a
 * HostError that says where it was found. LoadJob reads the bytes up to a size bound and hands
 * them to ParseJob, which parses through ParseJobJson, checks the top-level members and the job
 * name, then builds each step with ParseStep. ParseStep in turn uses ParseParams, ParseAction and
 * ParseInput. The `where` text grows as parsing goes deeper (for example "step 'gen', action 2"),
 * so each message points at its place.
 */
#include "JobFile.h"

#include <fstream>
#include <set>
#include <vector>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "JobJson.h"

namespace TlPryx {
namespace {

// LoadJob checks this after each chunk it appends, so a file over 4,194,304 bytes is refused as
// soon as the text passes it, without reading the rest.
constexpr size_t kMaxJobBytes = 4 * 1024 * 1024;
constexpr size_t kMaxNameLength = 64;

// Stops at the first key not in `allowed`; the key is shown through QuotedExcerpt, so a huge key
// cannot flood the message.
void CheckMembers(const Json& object, const std::set<std::string>& allowed, const std::string& where) {
  for (const auto& [key, value] : object.items())
    if (!allowed.count(key)) throw HostError(where + ": unknown member " + QuotedExcerpt(key));
}

// Refuses a missing member and one that is not a string, but returns an empty string as it is;
// callers that need content, such as "tool" and "action", check for emptiness themselves.
std::string RequireString(const Json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) throw HostError(where + ": missing " + Quoted(key));
  if (!it->is_string()) throw HostError(where + ": " + Quoted(key) + " must be a text");
  return it->get<std::string>();
}

// "kind" wins when both "kind" and "from" are given; "from" alone means kind "step". The whole
// source object is kept, so the kind's maker can check its members later.
InputSpec ParseInput(const std::string& id, const Json& source, const std::string& where) {
  if (!source.is_object()) throw HostError(where + ": the source of input " + QuotedExcerpt(id) + " must be an object");
  InputSpec input{id, {}, source};
  if (source.contains("kind")) {
    input.kind = RequireString(source, "kind", where + ", input " + QuotedExcerpt(id));
  } else if (source.contains("from")) {
    input.kind = "step";
  } else {
    throw HostError(where + ": input " + QuotedExcerpt(id) + " needs a \"kind\" or a \"from\"");
  }
  return input;
}

// Pairs keep the file's order because Json is ordered. A key repeated in the file appears once,
// with its last value, because ParseJobJson builds objects that way. Values are not checked here.
std::vector<std::pair<std::string, Json>> ParseParams(const Json& params, const std::string& where) {
  if (!params.is_object()) throw HostError(where + ": \"params\" must be an object");
  std::vector<std::pair<std::string, Json>> out;
  for (const auto& [key, value] : params.items()) out.emplace_back(key, value);
  return out;
}

// `index` counts from 0, but messages count from 1. "after" must be an integer, so 2.0 is refused.
// An entry needs a non-empty "action" or at least one param: {"after": 2, "params": {}} fails both
// and is refused.
ActionSpec ParseAction(const Json& entry, size_t index, const std::string& step) {
  const std::string where = step + ", action " + std::to_string(index + 1);
  if (!entry.is_object()) throw HostError(where + " must be an object");
  CheckMembers(entry, {"after", "action", "params"}, where);
  ActionSpec action;
  const auto after = entry.find("after");
  if (after == entry.end() || !after->is_number_integer() || after->get<int64_t>() < 1 ||
      after->get<int64_t>() > kMaxInputSets)
    throw HostError(where + ": \"after\" must be a whole number of input sets from 1 to " + std::to_string(kMaxInputSets));
  action.after = after->get<int64_t>();
  if (entry.contains("action")) {
    action.action = RequireString(entry, "action", where);
    if (action.action.empty()) throw HostError(where + ": \"action\" is empty");
  }
  if (const auto params = entry.find("params"); params != entry.end()) action.params = ParseParams(*params, where);
  if (action.action.empty() && action.params.empty())
    throw HostError(where + ": needs an \"action\" or \"params\" to change");
  return action;
}

// `where` names the step by position ("step 3") until its name has passed IsSafeName, then by name
// ("step 'gen'"). "inputSets" left out stays -1; whether it fits the tool's inputs is decided when
// the step makes its sources.
StepSpec ParseStep(const Json& step, size_t index) {
  std::string where = "step " + std::to_string(index + 1);
  if (!step.is_object()) throw HostError(where + " must be an object");
  CheckMembers(step, {"name", "tool", "params", "inputs", "inputSets", "actions"}, where);
  StepSpec spec;
  spec.name = RequireString(step, "name", where);
  if (!IsSafeName(spec.name)) throw HostError(where + ": " + QuotedExcerpt(spec.name) + " is not a usable step name");
  where = "step " + Quoted(spec.name);
  spec.tool = RequireString(step, "tool", where);
  if (spec.tool.empty()) throw HostError(where + ": \"tool\" is empty");
  if (const auto params = step.find("params"); params != step.end()) spec.params = ParseParams(*params, where);
  if (const auto sets = step.find("inputSets"); sets != step.end()) {
    if (!sets->is_number_integer() || sets->get<int64_t>() < 0 || sets->get<int64_t>() > kMaxInputSets)
      throw HostError(where + ": \"inputSets\" must be a whole number from 0 to " + std::to_string(kMaxInputSets));
    spec.inputSets = sets->get<int64_t>();
  }
  if (const auto actions = step.find("actions"); actions != step.end()) {
    if (!actions->is_array()) throw HostError(where + ": \"actions\" must be a list");
    for (size_t i = 0; i < actions->size(); ++i) spec.actions.push_back(ParseAction((*actions)[i], i, where));
  }
  if (const auto inputs = step.find("inputs"); inputs != step.end()) {
    if (!inputs->is_object()) throw HostError(where + ": \"inputs\" must be an object");
    // Inputs keep the file's order. A repeated input id is collapsed by the parser, so each id
    // appears here once.
    for (const auto& [key, value] : inputs->items()) spec.inputs.push_back(ParseInput(key, value, where));
  }
  return spec;
}

} // namespace

// Only ASCII letters, digits, '_', '-' and '.' pass, so any byte of a multi-byte character fails.
// For example "run.1" passes, while ".." (leading '.'), "a b" and a 65-character name fail.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

JobSpec ParseJob(std::string_view text, const std::filesystem::path& jobFile) {
  const std::string where = Quoted(zApi::PathText(jobFile));
  const Json root = ParseJobJson(text, where);
  if (!root.is_object()) throw HostError(where + ": a job must be a JSON object");
  CheckMembers(root, {"name", "steps"}, where);

  JobSpec job;
  job.dir = jobFile.parent_path();
  // Without "name", the job takes the file's stem, so "chain.json" gives "chain".
  job.name = root.contains("name") ? RequireString(root, "name", where) : zApi::PathText(jobFile.stem());
  if (!IsSafeName(job.name)) throw HostError(where + ": " + QuotedExcerpt(job.name) + " is not a usable job name");

  const auto steps = root.find("steps");
  if (steps == root.end() || !steps->is_array() || steps->empty())
    throw HostError(where + ": \"steps\" must be a non-empty list");
  // A duplicate name is found only after its step has parsed, so that step's own errors are
  // reported first.
  std::set<std::string> names;
  for (size_t i = 0; i < steps->size(); ++i) {
    StepSpec step = ParseStep((*steps)[i], i);
    if (!names.insert(step.name).second) throw HostError(where + ": two steps are named " + Quoted(step.name));
    job.steps.push_back(std::move(step));
  }
  return job;
}

JobSpec LoadJob(const std::filesystem::path& jobFile) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(jobFile, error))
    throw HostError("the job file " + Quoted(zApi::PathText(jobFile)) + " does not exist or is not a file");
  std::ifstream in(jobFile, std::ios::binary);
  if (!in) throw HostError("cannot open the job file " + Quoted(zApi::PathText(jobFile)));
  std::string text;
  char buffer[65536];
  // The `|| gcount() > 0` keeps the last partial chunk: the read that hits end of file fails but
  // may still have filled part of the buffer.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxJobBytes)
      throw HostError("the job file " + Quoted(zApi::PathText(jobFile)) + " is larger than " +
                      std::to_string(kMaxJobBytes) + " bytes");
  }
  // End of file sets failbit, which is normal here; only badbit means the read itself went wrong.
  if (in.bad()) throw HostError("cannot read the job file " + Quoted(zApi::PathText(jobFile)));
  // The absolute path makes job.dir absolute, so relative tool, file and folder names resolve the
  // same whatever the working directory.
  return ParseJob(text, std::filesystem::absolute(jobFile));
}

} // namespace TlPryx
