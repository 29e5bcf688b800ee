// Learning of code settings.
#include "Learning.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <Tl/Object.h>
#include <NdZykHelper/NdText.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "Preparation.h"

namespace Nd::Tools::Barcode {

namespace {

constexpr const char* kOrigin = "Nd::Tools::SurfaceBarcode::LearnCode";
constexpr const char* kNotFound =
    "Code not found during learn process. Try with different types and parameters.";
constexpr const char* kSingle = "Single code found during learn process, parameters have been modified. If it is "
                                "not the proper code, try with different types and parameters.";
constexpr const char* kMultiple = "Multiple codes found during learn process, parameters have been modified for one. "
                                  "If it is not the proper code, try with different types and parameters.";

constexpr const char* kKept = "Code found during learn process, parameters have been kept.";

// Shared by every tool object of the library.
std::atomic<int32_t> learnCallCounter{1};

} // namespace

int32_t NextLearnCallNumber() { return learnCallCounter.load(); }

std::vector<CodeSettings> BuildCombinations(const LearnOptions& o, const CodeSettings& start) {
  std::vector<CodeSettings> out;
  CodeSettings c = start;
  for (int32_t type : o.codeTypes) {
    c.codeType = type;
    for (int32_t m : o.mirrored) {
      c.mirrored = m;
      for (int32_t p : o.reversePolarity) {
        c.reversePolarity = p;
        for (double s : o.subsampling) {
          c.subsampling = s;
          for (int32_t mode : o.thresholdModes) {
            c.thresholdMode = mode;
            if (mode == Fixed) {
              for (int32_t t : o.thresholds) {
                c.threshold = t;
                out.push_back(c);
              }
            } else if (mode == Local) {
              for (double k : o.multipliers) {
                c.thresholdMultiplier = k;
                out.push_back(c);
              }
            } else {
              out.push_back(c);
            }
          }
        }
      }
    }
  }
  return out;
}

namespace {

struct Trial {
  SearchKind kind = SearchKind::None;
  std::string text;
  int32_t symbolType = 0;
};

// One preparation and the searches of `c` on a copy of `reference`, within `timeoutMs` (0: no limit);
// a trial out of time read nothing.
Trial RunTrial(const Nd::Vision::MatTemplatedz8u& reference, const zPoint3d64f& scale, const CodeSettings& c,
               int32_t timeoutMs, CodeSearch& search, PreparedImages& images, zArrayList locations) {
  images.decode = reference;
  SearchFlags flags;
  SelectSearches(c.codeType, flags);
  Trial t;
  try {
    PrepareImages(scale, c, images.decode, images.location, images.dotDecode, images.dotSecond, flags.Dot());
    t.kind = RunSearches(search, flags, c.codeType, timeoutMs, images, t.text, locations, t.symbolType);
  } catch (const TimeUp&) {
    t = Trial{};
  }
  return t;
}

} // namespace

int32_t LearnTimeout(int32_t runTimeoutMs) {
  return runTimeoutMs == 0 ? 0 : std::max(runTimeoutMs, kLearnMinTimeoutMs);
}

LearnResult LearnCode(const Nd::Vision::MatTemplatedz8u& kept, const zPoint3d64f& keptScale,
                      const LearnRequest& request, CodeSearch& search, zAlloc alloc) {
  LearnResult result;
  Tl::Object locations;
  TL_CHECK(zArrayList_Construct(locations.Out(), zObject_ItemType(), 1, alloc), kOrigin);

  LearnOptions options;
  options.codeTypes = {request.learnMode == LearnParametersForType ? request.codeType : static_cast<int32_t>(Any)};
  // The first combinations carry the parameters' own threshold and multiplier, within their limits.
  CodeSettings start = request.current;
  start.threshold = std::clamp(start.threshold, 0, 255);
  start.thresholdMultiplier = std::clamp(start.thresholdMultiplier, -100.0, 100.0);
  const std::vector<CodeSettings> combinations = BuildCombinations(options, start);
  const int32_t timeout = LearnTimeout(request.timeoutMs);

  const Nd::Vision::MatTemplatedz8u reference(kept);
  std::string firstText;
  // Every success: its settings as they would be learned, the kind it is remembered as, its text.
  struct Success {
    CodeSettings settings;
    int rememberAs = 0;
    SearchKind kind = SearchKind::None;
    std::string text;
  };
  std::vector<Success> successes;
  const cv::Size size = reference.GetSize();
  PreparedImages images; // reused by every trial: same-sized copies allocate nothing
  if (size.width >= 1 && size.height >= 1) {
    for (const CodeSettings& c : combinations) {
      const Trial trial = RunTrial(reference, keptScale, c, timeout, search, images, locations.Get());
      if (trial.kind == SearchKind::None) continue;
      if (result.successes == 0) {
        firstText = trial.text;
        result.distinct = 1;
      } else if (trial.text != firstText) {
        ++result.distinct;
      }
      ++result.successes;
      Success s{c, 0, trial.kind, trial.text};
      switch (trial.kind) {
      case SearchKind::Zbar:
        s.settings.codeType = MapZbarSymbolType(trial.symbolType);
        if (trial.symbolType == 64) s.rememberAs = QRCode;
        break;
      case SearchKind::Datamatrix: s.settings.codeType = s.rememberAs = Datamatrix; break;
      case SearchKind::DatamatrixDot: s.settings.codeType = s.rememberAs = DatamatrixDotPeened; break;
      case SearchKind::QRDot: s.settings.codeType = s.rememberAs = QRCodeDotPeened; break;
      case SearchKind::None: break;
      }
      successes.push_back(std::move(s));
    }
  }
  // A decoder's misread under one mirroring or subsampling must not win because its trial came
  // last: only the text that most trials read is learned (on a tie, the one read first).
  std::map<std::string, int> votes;
  std::string agreed;
  int most = 0;
  for (const Success& s : successes)
    if (const int n = ++votes[s.text]; n > most) {
      most = n;
      agreed = s.text;
    }
  // Among the trials that read it: the last success, then the kinds in precedence, lowest first: dot
  // DataMatrix, dot QR, DataMatrix, QR read by zbar.
  const Success* learned = nullptr;
  const Success* remembered[6] = {};
  for (const Success& s : successes) {
    if (s.text != agreed) continue;
    learned = &s;
    if (s.rememberAs) remembered[s.rememberAs] = &s;
  }
  for (int kind : {DatamatrixDotPeened, QRCodeDotPeened, Datamatrix, QRCode}) {
    if (!remembered[kind]) continue;
    learned = remembered[kind];
  }
  std::string note;
  if (learned) {
    result.found = true;
    result.settings = learned->settings;
    result.text = agreed;
    if (learned->rememberAs) result.settings.codeType = learned->rememberAs;
    // Settings that read a code now are kept when the learning agrees on another text.
    const Trial now = RunTrial(reference, keptScale, request.current, request.timeoutMs, search, images,
                               locations.Get());
    if (now.kind != SearchKind::None && now.text != agreed) {
      result.found = false;
      result.keptCurrent = true;
      note = " The current parameters read \"" + now.text + "\" where the learning read \"" + agreed +
             "\": they are kept.";
    } else if (learned->kind == SearchKind::Datamatrix && timeout != request.timeoutMs) {
      // Runs search with TimeOut, the learning with its own longer limit.
      const Trial run = RunTrial(reference, keptScale, result.settings, request.timeoutMs, search, images,
                                 locations.Get());
      if (run.kind == SearchKind::None || run.text != agreed)
        note = " With these parameters the code was read within " + std::to_string(timeout) +
               " ms but not within the TimeOut of " + std::to_string(request.timeoutMs) + " ms.";
    }
  }
  const int32_t number = learnCallCounter.fetch_add(1);
  const std::string suffix = " (" + std::to_string(number) + ")";
  result.message = result.keptCurrent ? kKept : !result.found ? kNotFound : result.distinct < 2 ? kSingle : kMultiple;
  const std::string line = std::string(Nd::Tools::NdText("sensor", result.message.c_str())) + note;
  Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelInternal, kOrigin, "%s%s", line.c_str(), suffix.c_str());
  return result;
}

} // namespace Nd::Tools::Barcode
