// Code searches over zbar and libdmtx.
#include "CodeSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>
#include <opencv2/imgproc.hpp>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <NdZykHelper/NdText.h>
#include "CodeLocations.h"
#include "DecoderHandles.h"

namespace Nd::Tools {

namespace {

constexpr uint64_t kDecodeLevel = Tl::Logging::LevelInternal;
constexpr int kMinImageSide = 10;
constexpr int32_t kCodeTypeQR = 2;

const char* Decoded() { return NdText("sensor", "Decoded"); }

struct Symbology {
  int32_t codeType;
  zbar_symbol_type_t zbar;
};
constexpr Symbology kSymbologies[] = {
    {2, ZBAR_QRCODE},  {10, ZBAR_EAN8},   {11, ZBAR_EAN13},  {12, ZBAR_ISBN10}, {13, ZBAR_ISBN13}, {14, ZBAR_UPCA},
    {15, ZBAR_UPCE},   {16, ZBAR_CODE39}, {17, ZBAR_CODE128}, {18, ZBAR_I25},   {19, ZBAR_PDF417},
};

using Corners = std::array<cv::Point2f, 4>;

// Ascending angle about the corners' centroid (single precision).
Corners InCornerOrder(Corners c) {
  float cx = 0, cy = 0;
  for (const auto& p : c) {
    cx += p.x;
    cy += p.y;
  }
  cx /= 4.0f;
  cy /= 4.0f;
  std::sort(c.begin(), c.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
    return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
  });
  return c;
}

int WholeDegrees(double dx, double dy) {
  return static_cast<int>(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
}

DmtxPixelLoc Loc(const zPoint2d64f& p) { return {static_cast<int>(p.x), static_cast<int>(p.y)}; }

std::string MessageText(const DmtxMessage& message) {
  return std::string(reinterpret_cast<const char*>(message.output), static_cast<size_t>(message.outputIdx));
}

// With every symbology on, zbar also reads what noise and the edges of other codes happen to form:
// add-ons of two or five digits (alone, or joined to an EAN-13), short Interleaved 2 of 5 runs. The
// add-ons are off, and Interleaved 2 of 5 needs the six digits its own rules ask for by default.
constexpr int kI25MinLength = 6;

// zbar joins the halves of an EAN or UPC code read on different scan lines of an image, and counts a
// code once more for every line that completes it so: a half misread on one line (across the grain of
// the plate, through the digits under the bars, where a guard pattern is seen twice) becomes a number
// with a valid check digit that many lines "read". A one-dimensional code is taken only when this many
// scan lines read it whole, each on its own, or one does and the image through the other filter reads
// it too; QR codes carry their own error correction.
constexpr int kAgreeingLines = 2;

bool NeedsAgreement(zbar_symbol_type_t type) {
  return type != ZBAR_QRCODE && type != ZBAR_SQCODE && type != ZBAR_PDF417;
}

// The symbologies whose every read carries a check character. Interleaved 2 of 5, Code 39 and
// Codabar carry none: one line through another code's bars (a light-on-dark EAN-13) reads as the same
// short Interleaved 2 of 5 however the image is filtered.
bool CarriesCheck(zbar_symbol_type_t type) {
  switch (type) {
  case ZBAR_I25:
  case ZBAR_CODE39:
  case ZBAR_CODABAR: return false;
  default: return true;
  }
}

// The symbologies zbar reads in halves, whose whole read carries a check digit over both halves.
bool ReadInHalves(zbar_symbol_type_t type) {
  switch (type) {
  case ZBAR_EAN8:
  case ZBAR_EAN13:
  case ZBAR_UPCA:
  case ZBAR_UPCE:
  case ZBAR_ISBN10:
  case ZBAR_ISBN13: return true;
  default: return false;
  }
}

// The symbologies of a search: `s` alone, or every one (ZBAR_NONE) but the invented ones.
template <class SetConfig>
void ConfigureSymbologies(zbar_symbol_type_t s, const SetConfig& set) {
  set(ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  set(s, ZBAR_CFG_ENABLE, 1);
  set(s, ZBAR_CFG_MIN_LEN, 4);
  if (s != ZBAR_NONE) return;
  for (zbar_symbol_type_t addOn : {ZBAR_EAN2, ZBAR_EAN5, ZBAR_COMPOSITE}) set(addOn, ZBAR_CFG_ENABLE, 0);
  set(ZBAR_I25, ZBAR_CFG_MIN_LEN, kI25MinLength);
}

} // namespace

int LinesReading(const cv::Mat& image, int32_t symbology, bool alongRows, const std::string& text, int enough,
                 int from) {
  if (image.empty() || enough <= 0) return 0;
  Handles::ZbarDecoder decoder(zbar_decoder_create());
  if (!decoder) return 0;
  ConfigureSymbologies(static_cast<zbar_symbol_type_t>(symbology), [&](zbar_symbol_type_t s, zbar_config_t c, int v) {
    zbar_decoder_set_config(decoder.get(), s, c, v);
  });
  Handles::ZbarLineScanner scanner(zbar_scanner_create(decoder.get()));
  if (!scanner) return 0;
  const auto reads = [&](zbar_symbol_type_t result) {
    if (result <= ZBAR_PARTIAL) return false;
    const char* data = zbar_decoder_get_data(decoder.get());
    return data != nullptr && text.size() == zbar_decoder_get_data_length(decoder.get()) &&
           std::memcmp(data, text.data(), text.size()) == 0;
  };
  const int lines = alongRows ? image.rows : image.cols, length = alongRows ? image.cols : image.rows;
  int agreeing = 0;
  // One pass along a line, from its start or from its end.
  const auto passReads = [&](int line, bool backwards) {
    for (int step = 0; step < length; ++step) {
      const int at = backwards ? length - 1 - step : step;
      const uint8_t pixel = alongRows ? image.at<uint8_t>(line, at) : image.at<uint8_t>(at, line);
      if (reads(zbar_scan_y(scanner.get(), pixel))) return true;
    }
    // The quiet zone past the line's end, as the image scanner ends a line.
    for (int flush = 0; flush < 2; ++flush)
      if (reads(zbar_scanner_flush(scanner.get()))) return true;
    return reads(zbar_scanner_new_scan(scanner.get()));
  };
  // Along the line and back with one decoder, as the image scanner turns at the line's end: edges are
  // found a little differently each way, and a half read one way joins the other half read back on the
  // same line. A clean decoder for each line: nothing half read on another line joins in.
  // From `from` outwards, alternately after and before it: where the code was read, lines read it.
  const int start = std::clamp(from, 0, std::max(lines - 1, 0));
  for (int k = 0; k < 2 * lines && agreeing < enough; ++k) {
    const int line = k % 2 == 0 ? start + k / 2 : start - (k + 1) / 2;
    if (line < 0 || line >= lines) continue;
    zbar_decoder_reset(decoder.get());
    zbar_scanner_reset(scanner.get());
    zbar_scanner_new_scan(scanner.get());
    agreeing += passReads(line, false) || passReads(line, true) ? 1 : 0;
  }
  return agreeing;
}

namespace {

// How many scan lines across the symbol's bars read its text each on its own, up to kAgreeingLines.
int AgreeingLines(const MatTemplatedz8u& image, int32_t symbology, const zbar_symbol_t* symbol, const std::string& text) {
  const cv::Mat m = image.GetMat();
  const zbar_orientation_t orient = zbar_symbol_get_orientation(symbol);
  // Up or down: the bars stand across the rows; left or right: across the columns.
  const bool rows = orient != ZBAR_ORIENT_LEFT && orient != ZBAR_ORIENT_RIGHT;
  const bool columns = orient != ZBAR_ORIENT_UP && orient != ZBAR_ORIENT_DOWN;
  // The lines zbar read it on first: its location points.
  std::vector<int> xs, ys;
  for (unsigned i = 0; i < zbar_symbol_get_loc_size(symbol); ++i) {
    xs.push_back(zbar_symbol_get_loc_x(symbol, i));
    ys.push_back(zbar_symbol_get_loc_y(symbol, i));
  }
  const auto middle = [](std::vector<int>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  int agreeing = rows ? LinesReading(m, symbology, true, text, kAgreeingLines, middle(ys)) : 0;
  if (columns && agreeing < kAgreeingLines)
    agreeing += LinesReading(m, symbology, false, text, kAgreeingLines - agreeing, middle(xs));
  return agreeing;
}

// Rows of the turned image averaged into one line of a band.
constexpr int kBandRows = 6;

// The symbol's surroundings turned so that its bars stand upright, every band of kBandRows rows
// averaged along the bars into one line: a turned code that no row or column crosses whole, or whose
// noise breaks each line alone, reads whole on such lines. The bands do not overlap, so two of them
// that read the text are two looks at the code.
int BandsReading(const MatTemplatedz8u& image, int32_t symbology, const zbar_symbol_t* symbol, const std::string& text,
                 int enough) {
  const cv::Mat m = image.GetMat();
  const unsigned points = zbar_symbol_get_loc_size(symbol);
  if (m.empty() || points == 0) return 0;
  int x0 = m.cols, y0 = m.rows, x1 = -1, y1 = -1;
  for (unsigned i = 0; i < points; ++i) {
    const int x = zbar_symbol_get_loc_x(symbol, i), y = zbar_symbol_get_loc_y(symbol, i);
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  // The points are where lines completed a half: the bars reach beyond them by about the code's size.
  const int margin = std::max(x1 - x0, y1 - y0) / 2 + 2 * kBandRows;
  const cv::Rect box = cv::Rect(cv::Point(x0 - margin, y0 - margin), cv::Point(x1 + margin + 1, y1 + margin + 1)) &
                       cv::Rect(0, 0, m.cols, m.rows);
  if (box.width < 3 || box.height < 3) return 0;
  // The bars' direction from the structure of the gradients (3 x 3 Sobel), which run across the bars;
  // summed as they come, so that a large code takes no images of its own.
  double jxx = 0, jyy = 0, jxy = 0;
  for (int r = box.y + 1; r + 1 < box.y + box.height; ++r) {
    const uint8_t *up = m.ptr<uint8_t>(r - 1), *mid = m.ptr<uint8_t>(r), *down = m.ptr<uint8_t>(r + 1);
    for (int c = box.x + 1; c + 1 < box.x + box.width; ++c) {
      const double gx = (up[c + 1] + 2 * mid[c + 1] + down[c + 1]) - (up[c - 1] + 2 * mid[c - 1] + down[c - 1]);
      const double gy = (down[c - 1] + 2 * down[c] + down[c + 1]) - (up[c - 1] + 2 * up[c] + up[c + 1]);
      jxx += gx * gx, jyy += gy * gy, jxy += gx * gy;
    }
  }
  if (jxx + jyy <= 0) return 0;
  const double across = 0.5 * std::atan2(2 * jxy, jxx - jyy);
  const double ux = std::cos(across), uy = std::sin(across); // along a line, across the bars
  const double vx = -uy, vy = ux;                            // along the bars
  // Every line of the turned box crosses it whole.
  const int side = static_cast<int>(std::ceil(std::hypot(box.width, box.height)));
  const int bands = side / kBandRows;
  if (bands < 1) return 0;
  const double cx = box.x + (box.width - 1) / 2.0, cy = box.y + (box.height - 1) / 2.0;
  // Band by band, so that a large code takes a few rows of memory at a time.
  cv::Mat mapX(kBandRows, side, CV_32F), mapY(kBandRows, side, CV_32F), turned;
  cv::Mat lines(bands, side, CV_8U);
  for (int b = 0; b < bands; ++b) {
    for (int k = 0; k < kBandRows; ++k) {
      const double s = b * kBandRows + k - bands * kBandRows / 2.0;
      for (int c = 0; c < side; ++c) {
        const double t = c - side / 2.0;
        mapX.at<float>(k, c) = static_cast<float>(cx + t * ux + s * vx);
        mapY.at<float>(k, c) = static_cast<float>(cy + t * uy + s * vy);
      }
    }
    cv::remap(m, turned, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    for (int c = 0; c < side; ++c) {
      int sum = 0;
      for (int k = 0; k < kBandRows; ++k) sum += turned.at<uint8_t>(k, c);
      lines.at<uint8_t>(b, c) = static_cast<uint8_t>((sum + kBandRows / 2) / kBandRows);
    }
  }
  return LinesReading(lines, symbology, true, text, enough, bands / 2);
}

// The text of the first symbol zbar reads in `image` (empty when none).
std::string FirstRead(const MatTemplatedz8u& image, int32_t symbology) {
  const cv::Mat m = image.GetMat();
  Handles::ZbarScanner scanner(zbar_image_scanner_create());
  Handles::ZbarImage zimage(zbar_image_create());
  if (m.empty() || !scanner || !zimage) return {};
  ConfigureSymbologies(static_cast<zbar_symbol_type_t>(symbology), [&](zbar_symbol_type_t s, zbar_config_t c, int v) {
    zbar_image_scanner_set_config(scanner.get(), s, c, v);
  });
  zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(zimage.get(), static_cast<unsigned>(m.cols), static_cast<unsigned>(m.rows));
  zbar_image_set_data(zimage.get(), m.data, static_cast<unsigned long>(m.cols) * static_cast<unsigned long>(m.rows), nullptr);
  zbar_scan_image(scanner.get(), zimage.get());
  const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage.get());
  return symbol ? std::string(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol)) : std::string();
}

MatTemplatedz8u Smoothed(const MatTemplatedz8u& image) {
  MatTemplatedz8u smoothed(image);
  cv::Size k3(3, 3);
  smoothed.Blur(k3);
  return smoothed;
}

bool Acceptable(const DmtxMessage* message) {
  return message != nullptr && message->output != nullptr && message->outputIdx >= 0 &&
         static_cast<size_t>(message->outputIdx) <= message->outputSize &&
         CheckDecodedText(reinterpret_cast<const char*>(message->output), static_cast<size_t>(message->outputIdx));
}

} // namespace

int CheckDecodedText(const char* text, size_t length) {
  if (text == nullptr || length == 0) return 0;
  for (size_t i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A zero byte inside the length is a control byte like any other.
    if (b == 10 || b == 13) continue;
    if (b < 32 || b > 126) return 0;
  }
  return 1;
}

int32_t ZbarSymbology(int32_t codeType) {
  for (const auto& s : kSymbologies)
    if (s.codeType == codeType) return s.zbar;
  return ZBAR_NONE;
}

namespace {

// The largest of the four compass gradients at column x of the middle row.
int CompassEdge(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int x) {
  const int nw = up[x - 1], n = up[x], ne = up[x + 1], w = mid[x - 1], e = mid[x + 1], sw = down[x - 1],
            s = down[x], se = down[x + 1];
  const int vertical = (sw + 2 * s + se) - (nw + 2 * n + ne);
  const int horizontal = (ne + 2 * e + se) - (nw + 2 * w + sw);
  const int diagonal = (n + 2 * ne + e) - (w + 2 * sw + s);
  const int antidiagonal = (w + 2 * nw + n) - (e + 2 * se + s);
  return std::max(std::max(std::abs(vertical), std::abs(horizontal)),
                  std::max(std::abs(diagonal), std::abs(antidiagonal)));
}

} // namespace

int StrongestCompassEdge(const MatTemplatedz8u& image, int enough, const Barcode::Deadline* deadline) {
  const cv::Mat m = image.GetMat();
  int strongest = 0;
  for (int y = 1; y + 1 < m.rows; ++y) {
    if (deadline && y % 32 == 1) deadline->Check("the DataMatrix search looked for an edge");
    const uint8_t* up = m.ptr<uint8_t>(y - 1);
    const uint8_t* mid = m.ptr<uint8_t>(y);
    const uint8_t* down = m.ptr<uint8_t>(y + 1);
    int rowMax = 0;
    for (int x = 1; x + 1 < m.cols; ++x) rowMax = std::max(rowMax, CompassEdge(up, mid, down, x));
    strongest = std::max(strongest, rowMax);
    if (strongest >= enough) break;
  }
  return strongest;
}

std::vector<cv::Rect> EdgeClusters(const MatTemplatedz8u& image, int edgeStart, const Barcode::Deadline* deadline,
                                   const char* stage) {
  constexpr int kBlock = 16, kStep = 2, kMinPoints = 4, kMaxClusters = 32;
  std::vector<cv::Rect> boxes;
  const cv::Mat m = image.GetMat();
  if (m.rows < 3 || m.cols < 3) return boxes;
  // Every second pixel of every second row: an edge crossing a block still leaves several points.
  // Two passes over them rather than a copy of their edges, which would cost a large image megabytes.
  const auto forEachPoint = [&m, deadline, stage](auto&& visit) {
    for (int y = 1; y + 1 < m.rows; y += kStep) {
      if (deadline && (y - 1) % kBlock == 0) deadline->Check(stage);
      const uint8_t* up = m.ptr<uint8_t>(y - 1);
      const uint8_t* mid = m.ptr<uint8_t>(y);
      const uint8_t* down = m.ptr<uint8_t>(y + 1);
      for (int x = 1; x + 1 < m.cols; x += kStep) visit(x, y, CompassEdge(up, mid, down, x));
    }
  };
  std::array<size_t, 1021> histogram{}; // 4 x 255, the largest compass gradient
  size_t count = 0;
  forEachPoint([&](int, int, int g) {
    ++histogram[static_cast<size_t>(g)];
    ++count;
  });
  size_t below = 0;
  int median = 0;
  while (median < 1020 && 2 * (below + histogram[static_cast<size_t>(median)]) <= count)
    below += histogram[static_cast<size_t>(median++)];
  // On a large plate most points are plate: its noise makes the median, and a code's edges stand far
  // above it.
  const int strong = std::max(edgeStart, 4 * median);
  const int blockCols = (m.cols + kBlock - 1) / kBlock, blockRows = (m.rows + kBlock - 1) / kBlock;
  std::vector<int> points(static_cast<size_t>(blockCols) * static_cast<size_t>(blockRows));
  forEachPoint([&](int x, int y, int g) {
    if (g >= strong) ++points[static_cast<size_t>(y / kBlock) * blockCols + x / kBlock];
  });
  // Blocks with enough strong points, grouped with their eight neighbours.
  cv::Mat mask(blockRows, blockCols, CV_8U);
  for (int br = 0; br < blockRows; ++br)
    for (int bc = 0; bc < blockCols; ++bc)
      mask.at<uint8_t>(br, bc) = points[static_cast<size_t>(br) * blockCols + bc] >= kMinPoints ? 1 : 0;
  cv::Mat labels, stats, centroids;
  const int labelCount = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  struct Cluster {
    cv::Rect box;
    int points = 0;
    size_t first = 0; // its first block in row order, so that equal clusters keep the image's order
  };
  std::vector<Cluster> all(static_cast<size_t>(std::max(labelCount, 1)));
  for (int br = blockRows - 1; br >= 0; --br)
    for (int bc = blockCols - 1; bc >= 0; --bc) {
      const auto label = static_cast<size_t>(labels.at<int32_t>(br, bc));
      if (label == 0) continue;
      const size_t b = static_cast<size_t>(br) * blockCols + bc;
      all[label].points += points[b];
      all[label].first = b;
    }
  std::vector<Cluster> clusters;
  for (int label = 1; label < labelCount; ++label) {
    const int c0 = stats.at<int32_t>(label, cv::CC_STAT_LEFT), r0 = stats.at<int32_t>(label, cv::CC_STAT_TOP);
    const int cols = stats.at<int32_t>(label, cv::CC_STAT_WIDTH);
    const int rows = stats.at<int32_t>(label, cv::CC_STAT_HEIGHT);
    // A block's margin for the quiet zone and the edges the sampling passed by.
    const cv::Rect box = cv::Rect((c0 - 1) * kBlock, (r0 - 1) * kBlock, (cols + 2) * kBlock, (rows + 2) * kBlock) &
                         cv::Rect(0, 0, m.cols, m.rows);
    // A cluster over half the image is texture, not a code: the search of the whole image has it.
    if (2 * static_cast<double>(box.area()) > static_cast<double>(m.cols) * m.rows) continue;
    all[static_cast<size_t>(label)].box = box;
    clusters.push_back(all[static_cast<size_t>(label)]);
  }
  // The most edges first; equal ones in the image's order.
  std::sort(clusters.begin(), clusters.end(), [](const Cluster& a, const Cluster& b) {
    return a.points != b.points ? a.points > b.points : a.first < b.first;
  });
  for (size_t k = 0; k < clusters.size() && k < static_cast<size_t>(kMaxClusters); ++k) boxes.push_back(clusters[k].box);
  return boxes;
}

DmtxTime DeadlineAfter(DmtxTime start, int32_t timeoutMs) {
  constexpr int32_t kStep = 1000000; // ms; 1e9 us fits a 32-bit long
  for (int32_t left = timeoutMs; left > 0; left -= std::min(left, kStep)) start = dmtxTimeAdd(start, std::min(left, kStep));
  return start;
}

void FitRegionToCorners(DmtxRegion& region, const zPoint2d64f& p0, const zPoint2d64f& p1, const zPoint2d64f& p2,
                        const zPoint2d64f& p3) {
  region.leftKnown = 1;
  region.leftLoc = Loc(p0);
  region.leftAngle = WholeDegrees(p3.x - p0.x, p3.y - p0.y);
  region.bottomKnown = 1;
  region.bottomLoc = Loc(p1);
  region.bottomAngle = WholeDegrees(p1.x - p0.x, p1.y - p0.y);
  region.rightKnown = 1;
  region.rightLoc = Loc(p2);
  region.rightAngle = WholeDegrees(p1.x - p2.x, p1.y - p2.y);
  region.topKnown = 1;
  region.topLoc = Loc(p3);
  region.topAngle = WholeDegrees(p3.x - p2.x, p3.y - p2.y);
  region.locR = Loc(p1);
  region.locT = Loc(p3);
}

CodeSearch::~CodeSearch() = default;

int CodeSearch::ScanZbar(MatTemplatedz8u& image, int32_t symbology, const char* origin, std::string& text,
                         zArrayList locations, int32_t* symbolType, const MatTemplatedz8u* unsmoothed) {
  const cv::Size size = image.GetSize();
  if (size.width <= 0 || size.height <= 0) return 0;
  Handles::ZbarScanner scanner(zbar_image_scanner_create());
  if (!scanner) return 0;
  ConfigureSymbologies(static_cast<zbar_symbol_type_t>(symbology), [&](zbar_symbol_type_t s, zbar_config_t c, int v) {
    zbar_image_scanner_set_config(scanner.get(), s, c, v);
  });
  Handles::ZbarImage zimage(zbar_image_create());
  if (!zimage) return 0;
  zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(zimage.get(), static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
  zbar_image_set_data(zimage.get(), zArray2_Data(image.Pixels()),
                      static_cast<unsigned long>(size.width) * static_cast<unsigned long>(size.height), nullptr);
  zbar_scan_image(scanner.get(), zimage.get());
  const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage.get());
  if (symbol == nullptr) return 0;
  const int32_t type = zbar_symbol_get_type(symbol);
  const char* data = zbar_symbol_get_data(symbol);
  const size_t length = zbar_symbol_get_data_length(symbol);
  if (!CheckDecodedText(data, length)) return 0;
  std::string decoded(data, length);
  if (NeedsAgreement(static_cast<zbar_symbol_type_t>(type))) {
    // Two scan lines, each on its own; or one, and the same image through the other filter (the 3 x 3
    // median, or none for the smoothed image) reading no other number first.
    int lines = AgreeingLines(image, symbology, symbol, decoded);
    // A code read in halves that no two lines read whole may be turned beyond its bars' length: bands
    // along its bars. They count only two at a time, as one band across the border of two regions can
    // join their halves as a row can; and only for these codes, the ones zbar joins from halves,
    // whose whole read carries a check digit.
    if (lines < kAgreeingLines && ReadInHalves(static_cast<zbar_symbol_type_t>(type)) &&
        BandsReading(image, symbology, symbol, decoded, kAgreeingLines) >= kAgreeingLines)
      lines = kAgreeingLines;
    if (lines == 0) return 0;
    // One line is enough only for a code whose check character that line read too.
    if (lines < kAgreeingLines && !CarriesCheck(static_cast<zbar_symbol_type_t>(type))) return 0;
    if (lines < kAgreeingLines) {
      const std::string other = FirstRead(unsmoothed ? *unsmoothed : Smoothed(image), symbology);
      if (!other.empty() && other != decoded) return 0;
    }
  }
  Tl::Logging::Tl_Log(__LINE__, __FILE__, kDecodeLevel, origin, "%s (%s): %s", Decoded(),
                      zbar_get_symbol_name(static_cast<zbar_symbol_type_t>(type)), decoded.c_str());
  ExtractZBarLocation(symbol, &type, image, locations, allocator_);
  text = std::move(decoded);
  if (symbolType) *symbolType = type;
  return 1;
}

int CodeSearch::Search1d(MatTemplatedz8u& image, int32_t codeType, std::string& text, zArrayList locations,
                         int32_t& symbolType) {
  return ScanZbar(image, ZbarSymbology(codeType), "Nd::Tools::SurfaceBarcode::Search1d", text, locations, &symbolType);
}

int CodeSearch::Search1dSmoothed(MatTemplatedz8u& image, int32_t codeType, std::string& text, zArrayList locations,
                                 int32_t& symbolType) {
  MatTemplatedz8u smoothed = Smoothed(image);
  return ScanZbar(smoothed, ZbarSymbology(codeType), "Nd::Tools::SurfaceBarcode::Search1dSmoothed", text, locations,
                  &symbolType, &image);
}

int CodeSearch::SearchQRDot(MatTemplatedz8u& image, std::string& text, zArrayList locations) {
  return ScanZbar(image, ZbarSymbology(kCodeTypeQR), "Nd::Tools::SurfaceBarcode::SearchQRDot", text, locations,
                  nullptr);
}

std::vector<cv::Rect> QRTiles(const cv::Size& image, const std::vector<cv::Rect>& candidates) {
  std::vector<cv::Rect> tiles;
  if (std::max(image.width, image.height) <= kQRTileSides[0]) return tiles;
  for (const int side : kQRTileSides) {
    const size_t first = tiles.size();
    const int cols = std::min(side, image.width), rows = std::min(side, image.height);
    for (size_t k = 0; k < candidates.size() && k < static_cast<size_t>(kQRTileCandidates); ++k) {
      const cv::Rect& c = candidates[k];
      // A code is read only whole inside a tile; one that a tile of this side already holds is read there.
      if (c.width > cols || c.height > rows) continue;
      if (std::any_of(tiles.begin() + static_cast<ptrdiff_t>(first), tiles.end(),
                      [&](const cv::Rect& t) { return (t & c) == c; }))
        continue;
      const int x = std::clamp(c.x + c.width / 2 - cols / 2, 0, image.width - cols);
      const int y = std::clamp(c.y + c.height / 2 - rows / 2, 0, image.height - rows);
      tiles.emplace_back(x, y, cols, rows);
    }
  }
  return tiles;
}

// zbar binarizes a QR code against the mean of a window that grows with the image (an eighth of its
// side, up to 256 pixels). Around a small code on a large plate that window is nearly all plate: the
// threshold sits at the plate's level and the plate's noise breaks up the code's quiet zone and light
// modules. A tile of a small plate's size gives the code the share of the window it has there. Only
// where edges stand out of the plate's noise: elsewhere no code is there to give a share to, and the
// tiles of a whole image cost several scans of it.
int CodeSearch::SearchQRTiles(MatTemplatedz8u& image, std::string& text, zArrayList locations, int32_t& symbolType) {
  static constexpr const char* origin = "Nd::Tools::SurfaceBarcode::SearchQRTiles";
  const cv::Mat whole = image.GetMat();
  if (whole.empty() || std::max(whole.cols, whole.rows) <= kQRTileSides[0]) return 0;
  const zPoint3d64f offset = image.Offset(), scale = image.Scale();
  for (const cv::Rect& t :
       QRTiles(whole.size(), EdgeClusters(image, kQRTileEdgeStart, deadline_, "the QR tiles were searched"))) {
    if (deadline_) deadline_->Check("the QR tiles were searched");
    MatTemplatedz8u tile(t.height, t.width, nullptr, {offset.x + t.x * scale.x, offset.y + t.y * scale.y, offset.z},
                         scale);
    whole(t).copyTo(tile.GetMat());
    if (ScanZbar(tile, ZBAR_QRCODE, origin, text, locations, &symbolType)) return 1;
  }
  return 0;
}

int CodeSearch::Search2d(MatTemplatedz8u& image, int32_t timeoutMs, std::string& text, zArrayList locations) {
  static constexpr const char* origin = "Nd::Tools::SurfaceBarcode::Search2d";
  if (timeoutMs < 0)
    TL_THROW_TEXT(zERROR_RANGE, origin, "a time limit of " + std::to_string(timeoutMs) + " ms (0: no limit)");
  const cv::Size size = image.GetSize();
  if (size.width < kMinImageSide || size.height < kMinImageSide) return 0;
  Handles::DmtxImagePtr dimage(dmtxImageCreate(static_cast<unsigned char*>(zArray2_Data(image.Pixels())), size.width,
                                               size.height, DmtxPack8bppK));
  if (!dimage) return 0;
  Handles::DmtxDecodePtr decoder(dmtxDecodeCreate(dimage.get(), 1));
  if (!decoder) return 0;
  // The region finder starts only from a pixel whose edge reaches its threshold; without one it
  // would walk every pixel and find nothing. One cheap pass rules that out.
  const int edgeStart = static_cast<int>(dmtxDecodeGetProp(decoder.get(), DmtxPropEdgeThresh) * 7.65 + 0.5);
  if (StrongestCompassEdge(image, edgeStart, deadline_) < edgeStart) return 0;
  // The decoder stops at its own limit or at the tool's deadline, whichever comes first.
  int32_t limit = timeoutMs;
  if (deadline_ && deadline_->Bounded()) limit = limit == 0 ? deadline_->LeftMs() : std::min(limit, deadline_->LeftMs());
  DmtxTime deadline = DeadlineAfter(dmtxTimeNow(), limit);
  DmtxTime* until = limit > 0 ? &deadline : nullptr;
  // The region finder works from the middle of the image outwards, coarse to fine: on a large plate a
  // small code away from the middle is reached only after most of the time limit. The places where
  // edges stand out of the plate's noise go first, each its own small image.
  if (std::max(size.width, size.height) > kClusterSearchSide) {
    const cv::Mat whole = image.GetMat();
    const zPoint3d64f offset = image.Offset(), scale = image.Scale();
    for (const cv::Rect& box : EdgeClusters(image, edgeStart, deadline_)) {
      if (box.width < kMinImageSide || box.height < kMinImageSide) continue;
      if (until && dmtxTimeExceeded(*until)) break;
      MatTemplatedz8u part(box.height, box.width, nullptr,
                           {offset.x + box.x * scale.x, offset.y + box.y * scale.y, offset.z}, scale);
      whole(box).copyTo(part.GetMat());
      Handles::DmtxImagePtr partImage(dmtxImageCreate(static_cast<unsigned char*>(zArray2_Data(part.Pixels())),
                                                      box.width, box.height, DmtxPack8bppK));
      if (!partImage) continue;
      Handles::DmtxDecodePtr partDecoder(dmtxDecodeCreate(partImage.get(), 1));
      if (partDecoder && ScanDmtx(part, partDecoder.get(), until, text, locations)) return 1;
    }
  }
  return ScanDmtx(image, decoder.get(), until, text, locations);
}

int CodeSearch::ScanDmtx(MatTemplatedz8u& image, DmtxDecode* decoder, DmtxTime* until, std::string& text,
                         zArrayList locations) {
  static constexpr const char* origin = "Nd::Tools::SurfaceBarcode::Search2d";
  const int32_t height = image.GetSize().height;
  for (Handles::DmtxRegionPtr region(dmtxRegionFindNext(decoder, until)); region;
       region.reset(dmtxRegionFindNext(decoder, until))) {
    Handles::DmtxMessagePtr message(dmtxDecodeMatrixRegion(decoder, region.get(), DmtxUndefined));
    if (!Acceptable(message.get())) continue;
    std::string decoded = MessageText(*message);
    Tl::Logging::Tl_Log(__LINE__, __FILE__, kDecodeLevel, origin, "%s (Datamatrix): %s", Decoded(), decoded.c_str());
    ExtractDatamatrixLocation(&height, *region, image, locations, allocator_);
    text = std::move(decoded);
    return 1;
  }
  return 0;
}

int CodeSearch::Search2dDot(MatTemplatedz8u& locationImage, MatTemplatedz8u& dotImage, std::string& text,
                            zArrayList locations) {
  static constexpr const char* origin = "Nd::Tools::SurfaceBarcode::Search2dDot";
  const cv::Size size = dotImage.GetSize();
  if (size.width < kMinImageSide || size.height < kMinImageSide) return 0;
  const Corners targets0 = InCornerOrder({cv::Point2f(10, 10), cv::Point2f(190, 10), cv::Point2f(190, 190),
                                          cv::Point2f(10, 190)});

  MatTemplatedz8u negated(locationImage);
  negated.Negate();
  std::vector<std::vector<cv::Point>> contours;
  cv::Mat contourSource = negated.GetMat();
  if (contourSource.empty()) return 0;
  cv::findContours(contourSource, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));

  DmtxRegion fit;
  std::memset(&fit, 0, sizeof fit);
  fit.polarity = 0;
  fit.onColor = 2;
  fit.offColor = 252;
  fit.sizeIdx = 4;

  Handles::DmtxMessagePtr message;
  cv::Mat found; // the transform of the contour that was read
  for (const auto& contour : contours) {
    const cv::RotatedRect rect = cv::minAreaRect(contour);
    Corners corners;
    rect.points(corners.data());
    corners = InCornerOrder(corners);
    const cv::Mat m = cv::getPerspectiveTransform(corners.data(), targets0.data(), cv::DECOMP_LU);
    MatTemplatedz8u work;
    work.SetGeometry(dotImage.Offset(), dotImage.Scale());
    cv::Mat canvas = work.GetDestinationMat(cv::Size(kDotCanvas, kDotCanvas));
    cv::warpPerspective(dotImage.GetMat(), canvas, m, cv::Size(kDotCanvas, kDotCanvas), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(0));
    work.CaptureDebugMats();
    Handles::DmtxImagePtr dimage(dmtxImageCreate(canvas.data, kDotCanvas, kDotCanvas, DmtxPack8bppK));
    if (!dimage) continue;
    Handles::DmtxDecodePtr decoder(dmtxDecodeCreate(dimage.get(), 1));
    if (!decoder) continue;
    for (const auto& t : targets0) {
      Handles::DmtxRegionPtr region(dmtxRegionScanPixel(decoder.get(), static_cast<int>(t.x), static_cast<int>(t.y)));
      if (!region) continue;
      message.reset(dmtxDecodeMatrixRegion(decoder.get(), region.get(), DmtxUndefined));
      if (message) break;
    }
    if (!message) {
      Corners t = targets0;
      for (int turn = 0; turn < 4 && !message; ++turn) {
        std::rotate(t.begin(), t.begin() + 3, t.end()); // new first = old fourth
        FitRegionToCorners(fit, {t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}, {t[3].x, t[3].y});
        if (dmtxRegionUpdateXfrms(decoder.get(), &fit) == DmtxPass)
          message.reset(dmtxDecodeMatrixRegion(decoder.get(), &fit, DmtxUndefined));
      }
    }
    if (message) {
      found = m;
      break;
    }
  }
  if (!message || !Acceptable(message.get())) return 0;
  std::string decoded = MessageText(*message);
  Tl::Logging::Tl_Log(__LINE__, __FILE__, kDecodeLevel, origin, "%s (Datamatrix dot): %s", Decoded(), decoded.c_str());
  // The outline: the target corners taken back through the inverse warp to the dot image's pixels.
  std::vector<cv::Point2f> back(targets0.begin(), targets0.end());
  cv::perspectiveTransform(back, back, found.inv());
  zPoint2d64f pixels[4];
  for (int i = 0; i < 4; ++i) pixels[i] = {back[static_cast<size_t>(i)].x, back[static_cast<size_t>(i)].y};
  AppendPixelOutline(pixels, 4, dotImage, locations, allocator_, origin);
  text = std::move(decoded);
  return 1;
}

} // namespace Nd::Tools
