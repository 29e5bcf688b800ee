// Learning of code settings.
#include "Learning.h"

#include <algorithm>
#include <atomic>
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
  const int32_t timeout = std::max(request.timeoutMs, kLearnMinTimeoutMs);

  const Nd::Vision::MatTemplatedz8u reference(kept);
  std::string firstText;
  // Kinds 2 (zbar QR), 3 (DataMatrix), 4 (dot DataMatrix), 5 (dot QR).
  bool remembered[6] = {};
  CodeSettings rememberedSettings[6];
  const cv::Size size = reference.GetSize();
  if (size.width >= 1 && size.height >= 1) {
    PreparedImages images; // reused by every trial: same-sized copies allocate nothing
    for (const CodeSettings& c : combinations) {
      images.decode = reference;
      SearchFlags flags;
      SelectSearches(c.codeType, flags);
      PrepareImages(keptScale, c, images.decode, images.location, images.dotDecode, images.dotSecond, flags.Dot());
      std::string text;
      int32_t symbolType = 0;
      const SearchKind kind =
          RunSearches(search, flags, c.codeType, timeout, images, text, locations.Get(), symbolType);
      if (kind == SearchKind::None) continue;
      if (result.successes == 0) {
        firstText = text;
        result.distinct = 1;
      } else if (text != firstText) {
        ++result.distinct;
      }
      ++result.successes;
      int rememberAs = 0;
      CodeSettings learned = c;
      switch (kind) {
      case SearchKind::Zbar:
        learned.codeType = MapZbarSymbolType(symbolType);
        if (symbolType == 64) rememberAs = QRCode;
        break;
      case SearchKind::Datamatrix: learned.codeType = rememberAs = Datamatrix; break;
      case SearchKind::DatamatrixDot: learned.codeType = rememberAs = DatamatrixDotPeened; break;
      case SearchKind::QRDot: learned.codeType = rememberAs = QRCodeDotPeened; break;
      case SearchKind::None: break;
      }
      if (rememberAs) {
        remembered[rememberAs] = true;
        rememberedSettings[rememberAs] = c;
      }
      result.found = true;
      result.settings = learned;
    }
  }
  // Precedence, lowest first: dot DataMatrix, dot QR, DataMatrix, QR read by zbar.
  for (int kind : {DatamatrixDotPeened, QRCodeDotPeened, Datamatrix, QRCode}) {
    if (!remembered[kind]) continue;
    result.found = true;
    result.settings = rememberedSettings[kind];
    result.settings.codeType = kind;
  }
  const int32_t number = learnCallCounter.fetch_add(1);
  const std::string suffix = " (" + std::to_string(number) + ")";
  result.message = !result.found ? kNotFound : result.distinct < 2 ? kSingle : kMultiple;
  Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelInternal, kOrigin, "%s%s",
                      Nd::Tools::NdText("sensor", result.message.c_str()), suffix.c_str());
  return result;
}

} // namespace Nd::Tools::Barcode
