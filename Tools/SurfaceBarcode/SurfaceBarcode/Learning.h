// Learning of code settings: a fixed grid of settings tried on the last image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <zApi/zDefs.h>
#include "BarcodeTypes.h"
#include "CodeSearch.h"
#include "MatTemplated.h"

namespace Nd::Tools::Barcode {

struct LearnOptions {
  std::vector<int32_t> codeTypes;
  std::vector<int32_t> mirrored{0, 1};
  std::vector<int32_t> reversePolarity{0, 1};
  std::vector<double> subsampling{1.0, 2.0, 4.0};
  std::vector<int32_t> thresholdModes{None, Fixed, Otsu, Local, Adaptive};
  std::vector<int32_t> thresholds{64, 128, 192};
  std::vector<double> multipliers{0.2, 0.5, 1.0};
};

// Every combination, outermost loop first; fields a loop does not set keep the previous
// combination's values, starting from `start`.
std::vector<CodeSettings> BuildCombinations(const LearnOptions& options, const CodeSettings& start);

struct LearnRequest {
  int32_t learnMode = LearnTypeAndParameters;
  int32_t codeType = Any;    // the CodeType parameter (learn mode 2)
  int32_t timeoutMs = 200;   // the TimeOut parameter; the learning uses at least 1000 ms
  CodeSettings current;      // the parameters' values, carried by the first combinations
};

struct LearnResult {
  bool found = false;
  CodeSettings settings;
  int successes = 0;
  int distinct = 0;
  std::string message; // the log line's catalogue key
};

inline constexpr int32_t kLearnMinTimeoutMs = 1000;

// Runs the learning on `kept` (an empty image tries nothing) and writes the log line. Each call
// takes the next number of the library-wide counter for the line's suffix.
LearnResult LearnCode(const Nd::Vision::MatTemplatedz8u& kept, const zPoint3d64f& keptScale,
                      const LearnRequest& request, CodeSearch& search, zAlloc alloc);

// The number the next learning's log line ends with.
int32_t NextLearnCallNumber();

} // namespace Nd::Tools::Barcode
