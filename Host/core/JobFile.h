// A job: named steps run in order, each with a tool library, parameter values by key path and a
// source for each input. The file is JSON:
//   {"name": "chain", "steps": [{"name": "gen", "tool": "ZykAppTestTool",
//     "params": {"Group/member": value, ...},
//     "inputs": {"Input": {"kind": "empty", "count": 3}}}, ...]}
// A step whose tool takes no input runs "inputSets" input sets (1 when not given), each without
// messages: {"name": "sim", "tool": "ZykAppSurfaceSimulator", "inputSets": 2}.
// "tool" is a path (with a '/', taken from the job's folder) or a bare library name looked up beside
// tlpryx. Each input names a source by "kind" (the kinds are the table in InputSources.cpp: "empty"
// {"count"}, "surface" {"files"}, ...); {"from": "step/output"} takes an earlier step's output.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace TlPryx {

using Json = nlohmann::ordered_json; // keeps the file's order: parameters apply in it

struct InputSpec {
  std::string inputId;
  std::string kind; // "step" for {"from": ...}
  Json spec;        // the whole source object
};

struct ActionSpec {
  int64_t after = 0;  // the number of the step's input sets run before it (1 or more)
  std::string action; // empty: a parameter change
  std::vector<std::pair<std::string, Json>> params;
};

struct StepSpec {
  std::string name;
  std::string tool;
  std::vector<std::pair<std::string, Json>> params;
  std::vector<InputSpec> inputs;
  int64_t inputSets = -1; // -1: not given
  std::vector<ActionSpec> actions;
};

inline constexpr int64_t kMaxInputSets = 1000000;

struct JobSpec {
  std::string name;
  std::filesystem::path dir; // relative paths in the job are taken from here
  std::vector<StepSpec> steps;
};

JobSpec ParseJob(std::string_view text, const std::filesystem::path& jobFile);
JobSpec LoadJob(const std::filesystem::path& jobFile);

// Names used as folder names: letters, digits, '_', '-', '.', not starting with '.', at most 64.
bool IsSafeName(std::string_view name);

} // namespace TlPryx
