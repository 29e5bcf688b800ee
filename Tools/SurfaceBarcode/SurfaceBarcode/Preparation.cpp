// Image preparation and search dispatch.
#include "Preparation.h"

#include <cmath>
#include <Tl/Exception.h>
#include "ZbarApi.h"

namespace Nd::Tools::Barcode {

namespace {
constexpr const char* kPrepare = "Nd::Tools::SurfaceBarcode::PrepareImages";

bool UsableScale(double s) { return std::isfinite(s) && s != 0.0; }
} // namespace

void SelectSearches(int32_t t, SearchFlags& flags) {
  if (t == Any || t == Barcode1dAll || t > 9) flags.oneD = 1;
  if (t == Any || t == Datamatrix) flags.datamatrix = 1;
  if (t == Any || t == QRCode) flags.qr = flags.qrTiles = 1;
  if (t == Any || t == DatamatrixDotPeened) flags.datamatrixDot = 1;
  if (t == Any || t == QRCodeDotPeened) flags.qrDot = 1;
}

void PrepareImages(const zPoint3d64f& scale, const CodeSettings& settings, Nd::Vision::MatTemplatedz8u& decode,
                   Nd::Vision::MatTemplatedz8u& location, Nd::Vision::MatTemplatedz8u& dotDecode,
                   Nd::Vision::MatTemplatedz8u& dotSecond, bool dot) {
  if (!UsableScale(scale.x) || !UsableScale(scale.y))
    TL_THROW_TEXT(zERROR_PARAMETER, kPrepare, "the surface scale is zero or not finite");
  const double sx = std::fabs(scale.x), sy = std::fabs(scale.y);
  const cv::Size size = decode.GetSize();
  double w = size.width, h = size.height;
  if (sx > sy) w = std::floor(w * sx / sy + 0.5);
  else h = std::floor(h * sy / sx + 0.5);
  if (settings.subsampling > 0) {
    w = std::floor(w / settings.subsampling + 0.5);
    h = std::floor(h / settings.subsampling + 0.5);
  }
  if (w <= 1) w = 1;
  if (h <= 1) h = 1;
  // Tested in double before any integer sees it.
  if (!(w * h <= static_cast<double>(Nd::Vision::kMaxImagePixels)))
    TL_THROW_TEXT(zERROR_RANGE, kPrepare, "the prepared image would exceed the pixel cap");
  cv::Size target(static_cast<int>(w), static_cast<int>(h));
  decode.Resize(target);
  if (settings.mirrored) decode.FlipY();
  switch (settings.thresholdMode) {
  case Fixed: decode.Binarize(settings.threshold); break;
  case Otsu: {
    cv::Size k(5, 5);
    decode.Otsu(k);
    break;
  }
  case Adaptive: decode.AdaptiveThresholdC(41, 1.4); break;
  case Local:
    decode.niBlackThreshold(255.0, 0, 21, settings.thresholdMultiplier, Nd::Vision::BinarizationMethod::Sauvola, 0.0);
    break;
  default: break;
  }
  if (settings.reversePolarity) decode.Negate();
  location = decode;
  dotDecode = decode;
  dotSecond = decode;
  if (!dot) return;
  cv::Size k5(5, 5), k3(3, 3), k19(19, 19);
  dotDecode.Blur(k5);
  dotSecond = dotDecode;
  dotSecond.Erode(k5);
  dotDecode.AdaptiveThresholdC(41, 1.4);
  dotSecond.AdaptiveThresholdC(41, 1.4);
  location = dotDecode;
  location.Open(k19);
  dotDecode.Erode(k5);
  dotDecode.Dilate(k5);
  dotSecond.Erode(k5);
  dotSecond.Dilate(k5);
  dotDecode.Erode(k3);
  dotSecond.Erode(k3);
}

bool MarksLightOnDark(const Nd::Vision::HeightGreyMap& map, bool reversePolarity) {
  constexpr double kLeast = 0.001, kOver = 10.0;
  const auto clearly = [](double side, double other) { return side >= kLeast && side >= kOver * other; };
  return reversePolarity ? clearly(map.belowShare, map.aboveShare) : clearly(map.aboveShare, map.belowShare);
}

int32_t MapZbarSymbolType(int32_t zbarType) {
  switch (zbarType) {
  case ZBAR_EAN8: return EAN8;
  case ZBAR_UPCE: return UPCE;
  case ZBAR_ISBN10: return ISBN10;
  case ZBAR_UPCA: return UPCA;
  case ZBAR_EAN13: return EAN13;
  case ZBAR_ISBN13: return ISBN13;
  case ZBAR_I25: return I2of5;
  case ZBAR_CODE39: return CODE39;
  case ZBAR_PDF417: return PDF417;
  case ZBAR_QRCODE: return QRCode;
  case ZBAR_CODE128: return CODE128;
  default: return Barcode1dAll;
  }
}

SearchKind RunSearches(CodeSearch& search, const SearchFlags& flags, int32_t codeType, int32_t timeoutMs,
                       PreparedImages& images, std::string& text, zArrayList locations, int32_t& symbolType,
                       SearchBudgets* budgets) {
  // TimeOut limits the DataMatrix search and the QR tiles, each by what it spent of its own budget; the
  // other searches run to their end, as the preparation does. A limited search out of time reads
  // nothing and the next one runs; when none read, the time that ran out is what is said (TimeUp).
  struct Watch {
    CodeSearch& search;
    ~Watch() { search.SetDeadline(nullptr); }
  } watch{search};
  SearchBudgets own(timeoutMs);
  SearchBudgets& budget = budgets ? *budgets : own;
  std::string ranOut;
  const auto limited = [&](Budget& of, int looks, const char* what, const auto& run) {
    const Deadline limit = of.Start(looks);
    if (limit.Passed()) { // spent by earlier looks
      if (ranOut.empty()) ranOut = "the TimeOut of " + std::to_string(timeoutMs) + " ms was spent before " + what;
      return false;
    }
    const auto start = Budget::Clock::now();
    search.SetDeadline(&limit);
    bool read = false;
    try {
      read = run();
    } catch (const TimeUp& e) {
      if (ranOut.empty()) ranOut = e.what();
    }
    search.SetDeadline(nullptr);
    of.Spend(Budget::Clock::now() - start);
    return read;
  };
  if ((flags.oneD || flags.qr) && flags.scan && search.Search1d(images.decode, codeType, text, locations, symbolType))
    return SearchKind::Zbar;
  if (flags.datamatrix && limited(budget.datamatrix, budget.looksLeft, "the DataMatrix search", [&] {
        return search.Search2d(images.decode, timeoutMs, text, locations) != 0;
      }))
    return SearchKind::Datamatrix;
  if (flags.datamatrixDot && search.Search2dDot(images.location, images.dotDecode, text, locations))
    return SearchKind::DatamatrixDot;
  if (flags.qrDot && search.SearchQRDot(images.dotSecond, text, locations)) return SearchKind::QRDot;
  // The grey image keeps the plate's grain where it is small beside the code's contrast (a filter
  // would round the corners of small modules), but it can still break a scan line: a second look
  // through a median, once nothing was read.
  if ((flags.oneD || flags.qr) && flags.smoothedScan &&
      search.Search1dSmoothed(images.decode, codeType, text, locations, symbolType))
    return SearchKind::Zbar;
  // Last: the tiles cost a few scans, and only large images have them.
  // The tiles have no look after theirs (SurfaceBarcode::Execute).
  if (flags.qrTiles && limited(budget.qrTiles, 1, "the QR tiles", [&] {
        return search.SearchQRTiles(images.decode, text, locations, symbolType) != 0;
      }))
    return SearchKind::Zbar;
  if (!ranOut.empty()) throw TimeUp(ranOut);
  return SearchKind::None;
}

} // namespace Nd::Tools::Barcode
