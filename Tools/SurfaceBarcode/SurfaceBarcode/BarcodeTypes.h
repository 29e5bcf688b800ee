// The barcode tool's enumerations, settings record and search flags.
#pragma once
#include <cstdint>

namespace Nd::Tools::Barcode {

enum DataType : int32_t { Heightmap = 0, Intensity = 1 };
enum OPMode : int32_t { Normal = 0, LearnTypeAndParameters = 1, LearnParametersForType = 2 };
enum CodeType : int32_t {
  Any = 0,
  Barcode1dAll = 1,
  QRCode = 2,
  Datamatrix = 3,
  DatamatrixDotPeened = 4,
  QRCodeDotPeened = 5,
  EAN8 = 10,
  EAN13 = 11,
  ISBN10 = 12,
  ISBN13 = 13,
  UPCA = 14,
  UPCE = 15,
  CODE39 = 16,
  CODE128 = 17,
  I2of5 = 18,
  PDF417 = 19,
};
enum ThresholdMode : int32_t { None = 0, Fixed = 1, Otsu = 2, Adaptive = 3, Local = 4 };

struct CodeSettings {
  int32_t codeType = Any;
  int32_t mirrored = 0;
  int32_t reversePolarity = 0;
  double subsampling = 1.0;
  int32_t thresholdMode = None;
  int32_t threshold = 128;
  double thresholdMultiplier = 1.0;
  friend bool operator==(const CodeSettings&, const CodeSettings&) = default;
};

struct SearchFlags {
  int oneD = 0, datamatrix = 0, qr = 0, datamatrixDot = 0, qrDot = 0;
  int qrTiles = 0; // the QR tiles of a large image, after every other search
  // With oneD or qr: the scan of the image as it is, and through a median.
  int scan = 1, smoothedScan = 1;
  bool Dot() const { return datamatrixDot || qrDot; }
  bool Any() const {
    return ((oneD || qr) && (scan || smoothedScan)) || datamatrix || datamatrixDot || qrDot || qrTiles;
  }
};

// Which search read the code.
enum class SearchKind { None, Zbar, Datamatrix, DatamatrixDot, QRDot };

} // namespace Nd::Tools::Barcode
