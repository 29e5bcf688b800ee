// What tlpryx prints once a run is done: the outputs that carry its answer, the strings and
// measurements written as JSON lines, one line each with its first values and its file, so that a user
// sees the result without looking through the output folder.
#pragma once
#include <string>
#include <vector>

#include "JobRunner.h"

namespace TlPryx {

// "read/Code.jsonl: \"SN 42\" (set 0), \"SN 43\" (set 1)", for every step's outputs in the order the
// tool declares them; `shown` values of each at most.
std::vector<std::string> ResultLines(const JobResult& result, size_t shown = 3);

} // namespace TlPryx
