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
  bool found = false;       // settings to write into the parameters
  bool keptCurrent = false; // a code was learned, but the current parameters read another text
  CodeSettings settings;
  std::string text;         // the text most successful trials read
  int successes = 0;
  int distinct = 0;
  std::string message; // the log line's catalogue key
};

inline constexpr int32_t kLearnMinTimeoutMs = 1000;
// The DataMatrix time limit of the learning for a TimeOut: at least a second, and none for none.
int32_t LearnTimeout(int32_t runTimeoutMs);

// Runs the learning on `kept` (an empty image tries nothing) and writes the log line. Each call
// takes the next number of the library-wide counter for the line's suffix. The settings learned read
// the text that most successful trials read; when the current settings (`request.current` with
// `request.timeoutMs`) read another text, nothing is learned and the line says so. When the learned
// DataMatrix settings read the code only within the learning's longer limit, the line says that too.
LearnResult LearnCode(const Nd::Vision::MatTemplatedz8u& kept, const zPoint3d64f& keptScale,
                      const LearnRequest& request, CodeSearch& search, zAlloc alloc);

// The number the next learning's log line ends with.
int32_t NextLearnCallNumber();

} // namespace Nd::Tools::Barcode
