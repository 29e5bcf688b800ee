// Reading a job whose step sets N parameters: tlpryx's ParseJob (members indexed as they are read)
// against the JSON library's parse of the same text into its sorted map, timed in the same iteration
// ("json_ms", and "vs_json": ours over the library's). "ns_per_member" stays flat when the reading is
// linear. The ordered container's own parse, which searched every member on each insert, has rows of
// its own at sizes it can still finish ("OrderedParse").
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "JobFile.h"

namespace {

std::string WideJob(int64_t members) {
  std::string text = R"({"name": "wide", "steps": [{"name": "a", "tool": "T", "params": {)";
  text.reserve(static_cast<size_t>(members) * 24 + 100);
  for (int64_t i = 0; i < members; ++i)
    text += (i ? ", \"Group/p" : "\"Group/p") + std::to_string(i) + "\": " + std::to_string(i % 1000);
  return text + "}}]}";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ParseJobRows(benchmark::State& state) {
  const std::string text = WideJob(state.range(0));
  // Checked once before timing: every member is there, in the file's order.
  const TlPryx::JobSpec check = TlPryx::ParseJob(text, "/bench/wide.json");
  if (check.steps.at(0).params.size() != static_cast<size_t>(state.range(0)) ||
      check.steps[0].params.back().first != "Group/p" + std::to_string(state.range(0) - 1)) {
    state.SkipWithError("the job was not read whole");
    return;
  }
  double ours = 0, library = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(TlPryx::ParseJob(text, "/bench/wide.json"));
    ours += Seconds(start);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(nlohmann::json::parse(text));
    library += Seconds(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ns_per_member"] = ours / n * 1e9 / static_cast<double>(state.range(0));
  state.counters["json_ms"] = library / n * 1e3;
  state.counters["vs_json"] = library > 0 ? ours / library : 0;
}

void OrderedParse(benchmark::State& state) {
  const std::string text = WideJob(state.range(0));
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    seconds += Seconds(start);
  }
  state.counters["ns_per_member"] =
      seconds / static_cast<double>(state.iterations()) * 1e9 / static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(ParseJobRows)->Name("ParseJob")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(OrderedParse)->Arg(10000)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
