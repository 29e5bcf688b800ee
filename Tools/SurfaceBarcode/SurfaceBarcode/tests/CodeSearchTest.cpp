#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <tl/TlTestSupport.h>
#include "CodeSearch.h"
#include "SearchFixtures.h"

namespace {

using namespace BarcodeTest;
using CodeImages::CodeLayout;
using CodeImages::EncodeDataMatrix;
using CodeImages::EncodeLinear;
using CodeImages::EncodeQR;
using CodeImages::LinearCode;
using Nd::Tools::CodeSearch;

constexpr int32_t kAny = 0, kQR = 2, kEan13 = 11, kCode128 = 17;

struct Result {
  int found = 0;
  std::string text = "untouched";
  int32_t symbolType = -1;
  std::vector<zPoint3d32f> outline;
  zSize outlines = 0;
};

Result Run1d(Nd::Vision::MatTemplatedz8u image, int32_t codeType) {
  CodeSearch search;
  Result r;
  Tl::Object list = LocationList();
  r.found = search.Search1d(image, codeType, r.text, list.Get(), r.symbolType);
  r.outlines = zArrayList_Count(list.Get());
  r.outline = Outline(list);
  return r;
}

TEST(SurfaceBarcode_CheckDecodedText, AcceptsPrintableAsciiAndLineBreaksOnly) {
  struct Case {
    std::string text;
    int accepted;
  };
  const Case cases[] = {
      {"ABC 123 ~", 1}, {"line\r\nnext", 1}, {"", 0},          {"tab\there", 0},
      {"bell\a", 0},    {"del\x7f", 0},      {"\xc3\xa9t\xc3\xa9", 0}, {std::string("AB\0CD", 5), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Nd::Tools::CheckDecodedText(c.text.data(), c.text.size()), c.accepted) << c.text;
  EXPECT_EQ(Nd::Tools::CheckDecodedText(nullptr, 3), 0);
}

TEST(SurfaceBarcode_Search1d, ReadsCodesWithTheirOutlines) {
  // A QR code: closed outline of its four corners, inside the code's extent.
  const CodeLayout qr{EncodeQR("QR-Payload 42"), 25.0, 35.0, 0.6};
  for (int32_t type : {kQR, kAny, 1}) {
    const Result r = Run1d(Render(qr), type);
    ASSERT_EQ(r.found, 1) << "code type " << type;
    EXPECT_EQ(r.text, "QR-Payload 42");
    EXPECT_EQ(r.symbolType, 64);
    ASSERT_EQ(r.outline.size(), 5u);
    EXPECT_EQ(r.outline.front().x, r.outline.back().x);
    EXPECT_EQ(r.outline.front().y, r.outline.back().y);
    const double half = qr.grid.rows * qr.module / 2;
    for (const auto& p : r.outline) {
      EXPECT_NEAR(std::fabs(p.x - 25.0), half, 0.3);
      EXPECT_NEAR(std::fabs(p.y - 35.0), half, 0.3);
      EXPECT_EQ(p.z, 0.0f);
    }
  }

  // Code 128 lying horizontally: the centre line along x at the code's middle y.
  const CodeLayout bars{EncodeLinear(LinearCode::Code128, "ABC-1234"), 25.0, 35.0, 0.15, 4.0};
  Result r = Run1d(Render(bars), kCode128);
  ASSERT_EQ(r.found, 1);
  EXPECT_EQ(r.text, "ABC-1234");
  EXPECT_EQ(r.symbolType, 128);
  ASSERT_EQ(r.outline.size(), 2u);
  EXPECT_NEAR(r.outline[0].y, 35.0, 2.0);
  EXPECT_EQ(r.outline[0].y, r.outline[1].y);
  EXPECT_LT(r.outline[0].x, 25.0);
  EXPECT_GT(r.outline[1].x, 25.0);

  // Turned a quarter: the centre line runs along y.
  CodeLayout upright = bars;
  upright.angleDeg = 90;
  r = Run1d(Render(upright), kAny);
  ASSERT_EQ(r.found, 1);
  ASSERT_EQ(r.outline.size(), 2u);
  EXPECT_EQ(r.outline[0].x, r.outline[1].x);
  EXPECT_NEAR(r.outline[0].x, 25.0, 2.0);
}

// With every symbology on, zbar must not report a short Interleaved 2 of 5 run (what it finds in
// the edges of other codes and in noise); asked for Interleaved 2 of 5 itself, it reads four digits.
TEST(SurfaceBarcode_Search1d, EverySymbologyReadsNoShortInterleavedCodes) {
  using CodeImages::LinearCode;
  struct Case {
    std::string name;
    LinearCode code;
    std::string encoded;
    int32_t codeType;
    std::string read; // empty: nothing
  };
  const Case cases[] = {
      {"four digits of 2 of 5, any code", LinearCode::Interleaved2of5, "5663", kAny, ""},
      {"four digits of 2 of 5, all bars", LinearCode::Interleaved2of5, "0690", 1, ""},
      {"four digits of 2 of 5 asked for", LinearCode::Interleaved2of5, "5663", 18, "5663"},
      {"six digits of 2 of 5, any code", LinearCode::Interleaved2of5, "356611", kAny, "356611"},
      {"EAN-13, any code", LinearCode::Ean13, "400638133393", kAny, "4006381333931"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodeLayout bars{CodeImages::EncodeLinear(c.code, c.encoded), 25.0, 35.0, 0.25};
    bars.barHeight = 12;
    const Result r = Run1d(Render(bars, 300, 300), c.codeType);
    EXPECT_EQ(r.found, c.read.empty() ? 0 : 1);
    EXPECT_EQ(r.text, c.read.empty() ? "untouched" : c.read);
  }
}

// zbar keeps the half of an EAN-13 code that one scan line read and joins it to the other half read on
// later lines. Above: only the right half of one number (the left half worn away); below: the whole
// bars of another number with the same left half, whose right half is smeared past reading. Every lower
// line then "reads" the upper right half behind its own left half: a number neither line saw, with a
// valid check digit. Each scan line read alone agrees with no such number.
TEST(SurfaceBarcode_Search1d, HalvesReadOnDifferentLinesMakeNoNumber) {
  constexpr int kCols = 300, kRows = 300;
  CodeLayout upper{EncodeLinear(LinearCode::Ean13, "400053901771"), 25.0, 26.0, 0.25};
  upper.barHeight = 10;
  CodeLayout lower{EncodeLinear(LinearCode::Ean13, "400053901710"), 25.0, 40.0, 0.25};
  lower.barHeight = 12;
  const Nd::Vision::MatTemplatedz8u top = Render(upper, kCols, kRows), bottom = Render(lower, kCols, kRows);
  const int middle = static_cast<int>((25.0 - kOffset.x) / kPitch); // the centre guard's column
  std::vector<uint8_t> px(static_cast<size_t>(kRows) * kCols, 235);
  const cv::Mat t = top.GetMat(), b = bottom.GetMat();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      uint8_t& v = px[static_cast<size_t>(r) * kCols + c];
      if (r < 130 && c > middle - 8) v = t.at<uint8_t>(r, c);
      if (r >= 130) v = c > middle + 8 ? uint8_t{128} : b.at<uint8_t>(r, c);
    }
  const Nd::Vision::MatTemplatedz8u image(kRows, kCols, px.data(), kOffset, {kPitch, kPitch, 1});
  for (int32_t codeType : {kEan13, kAny}) {
    SCOPED_TRACE(codeType);
    const Result r = Run1d(image, codeType);
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.text, "untouched");
  }
  // The same lower code whole reads on its own lines.
  EXPECT_EQ(Run1d(bottom, kEan13).text, "4000539017100");
  EXPECT_EQ(Nd::Tools::LinesReading(bottom.GetMat(), 13, true, "4000539017100", 2), 2);
  EXPECT_EQ(Nd::Tools::LinesReading(bottom.GetMat(), 13, false, "4000539017100", 2), 0);
}

// Turned further than its bars' length lets a row or a column cross the code whole, an EAN-13 is read
// by zbar only in halves from different lines; lines along the bars' direction, each averaged over a
// band, cross it whole.
TEST(SurfaceBarcode_Search1d, ATurnedCodeNoLineCrossesWholeReadsAlongItsBars) {
  struct Case {
    double angleDeg;
    bool alongRows; // the lines zbar scans it on
  };
  for (const Case c : {Case{20, true}, Case{-25, true}, Case{110, false}}) {
    SCOPED_TRACE(c.angleDeg);
    CodeLayout turned{EncodeLinear(LinearCode::Ean13, "590123412345"), 25.0, 35.0, 0.22};
    turned.angleDeg = c.angleDeg;
    turned.barHeight = 6;
    const Nd::Vision::MatTemplatedz8u image = Render(turned);
    ASSERT_EQ(Nd::Tools::LinesReading(image.GetMat(), 13, c.alongRows, "5901234123457", 1), 0);
    for (int32_t codeType : {kEan13, kAny}) {
      const Result r = Run1d(image, codeType);
      EXPECT_EQ(r.found, 1) << codeType;
      EXPECT_EQ(r.text, "5901234123457") << codeType;
    }
  }
}

// A code that one scan line alone reads, which the 3 x 3 median takes away: the line stands for codes
// that carry a check character, never for Interleaved 2 of 5 or Code 39, which one line through the
// bars of another code may read as the same short number however the image is filtered.
TEST(SurfaceBarcode_Search1d, OneLineStandsOnlyWithACheckCharacter) {
  struct Case {
    LinearCode code;
    const char* data;
    const char* read; // "" when nothing may be read
  };
  const Case cases[] = {
      {LinearCode::Interleaved2of5, "022524", ""},
      {LinearCode::Code39, "AB12", ""},
      {LinearCode::Code128, "AB12", "AB12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    CodeLayout tall{EncodeLinear(c.code, c.data), 25.0, 35.0, 0.25};
    tall.barHeight = 6;
    const Nd::Vision::MatTemplatedz8u image = Render(tall);
    const cv::Mat whole = image.GetMat();
    ASSERT_GE(Nd::Tools::LinesReading(whole, kAny, true, c.read[0] ? c.read : c.data, 2), 2);
    std::vector<uint8_t> px(static_cast<size_t>(whole.total()), 235);
    std::copy_n(whole.ptr(whole.rows / 2), whole.cols, px.begin() + static_cast<ptrdiff_t>(whole.rows / 2) * whole.cols);
    const Nd::Vision::MatTemplatedz8u oneLine(whole.rows, whole.cols, px.data(), kOffset, {kPitch, kPitch, 1});
    const Result r = Run1d(oneLine, kAny);
    EXPECT_EQ(r.found, c.read[0] ? 1 : 0);
    EXPECT_EQ(r.text, c.read[0] ? c.read : "untouched");
  }
}

TEST(SurfaceBarcode_Search1d, RefusalsLeaveEverythingUntouched) {
  struct Case {
    const char* name;
    CodeLayout layout;
    int32_t codeType;
  };
  const Case cases[] = {
      {"symbology mismatch", {EncodeLinear(LinearCode::Code128, "ABC-1234"), 25, 35, 0.15, 4.0}, kEan13},
      {"tab in the payload", {EncodeLinear(LinearCode::Code128, "AB\tCD"), 25, 35, 0.15, 4.0}, kCode128},
      {"shorter than 4", {EncodeLinear(LinearCode::Code128, "AB"), 25, 35, 0.15, 4.0}, kCode128},
      {"no code", {EncodeQR("x"), 500, 500, 0.5}, kAny},
  };
  for (const Case& c : cases) {
    const Result r = Run1d(Render(c.layout), c.codeType);
    EXPECT_EQ(r.found, 0) << c.name;
    EXPECT_EQ(r.text, "untouched") << c.name;
    EXPECT_EQ(r.symbolType, -1) << c.name;
    EXPECT_EQ(r.outlines, 0u) << c.name;
  }
}

TEST(SurfaceBarcode_Search1d, LongPayloadsKeepTheirLength) {
  std::string text;
  for (int i = 0; text.size() < 1500; ++i) text += "Item " + std::to_string(i) + "; ";
  const CodeLayout qr{EncodeQR(text), 36.0, 46.0, 0.3};
  const Result r = Run1d(Render(qr, 520, 520), kQR);
  ASSERT_EQ(r.found, 1);
  EXPECT_EQ(r.text, text) << "no 1023-byte cut";
}

// Codes on a large plate as the heights give them: modules 130 grey levels below the plate, whose
// noise has a deviation of `noise`.
Nd::Vision::MatTemplatedz8u NoisyPlate(const std::vector<CodeLayout>& codes, int cols, int rows, double noise = 10) {
  Nd::Vision::MatTemplatedz8u image = Render(codes, cols, rows);
  cv::Mat grey;
  image.GetMat().convertTo(grey, CV_16SC1, 0.6, 200 - 235 * 0.6);
  cv::Mat deviations(grey.size(), CV_16SC1);
  cv::RNG rng(31);
  rng.fill(deviations, cv::RNG::NORMAL, 0, noise);
  grey += deviations;
  grey.convertTo(image.GetMat(), CV_8UC1); // saturating
  return image;
}

// A tile about each of the first few places that fits one, unless a tile of that side holds it already.
TEST(SurfaceBarcode_SearchQRTiles, TilesLieAboutThePlacesEdgesStandOut) {
  struct Case {
    const char* name;
    cv::Size image;
    std::vector<cv::Rect> candidates, tiles;
  };
  const Case cases[] = {
      {"no larger than a tile", {512, 400}, {{10, 10, 40, 40}}, {}},
      {"no place, no tile", {1100, 900}, {}, {}},
      {"one small place: a tile of each side about it",
       {1100, 900},
       {{800, 600, 40, 40}},
       {{564, 364, 512, 512}, {692, 492, 256, 256}}},
      {"kept inside the image", {1100, 900}, {{0, 880, 30, 20}}, {{0, 388, 512, 512}, {0, 644, 256, 256}}},
      {"a place larger than a tile has none of that side",
       {1100, 900},
       {{100, 100, 300, 200}},
       {{0, 0, 512, 512}}},
      {"a place a tile holds already gets none",
       {1100, 900},
       {{100, 100, 40, 40}, {300, 300, 40, 40}},
       {{0, 0, 512, 512}, {0, 0, 256, 256}, {192, 192, 256, 256}}},
      {"the first three places only",
       {2000, 2000},
       {{0, 0, 600, 600}, {0, 0, 600, 600}, {0, 0, 600, 600}, {1000, 1000, 40, 40}},
       {}},
      {"an image narrower than a tile", {1100, 300}, {{800, 100, 40, 40}}, {{564, 0, 512, 300}, {692, 0, 256, 256}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Nd::Tools::QRTiles(c.image, c.candidates), c.tiles);
  }
}

// A small code off the middle of a large, noisy image: the scan of the whole image misses it, a tile
// reads it, with its outline in the whole image's world units.
TEST(SurfaceBarcode_SearchQRTiles, ReadsASmallCodeOfALargeImageInWorldUnits) {
  const CodeLayout qr{EncodeQR("TILE-QR-31"), 10 + 830 * kPitch, 20 + 610 * kPitch, 0.4, 0, 20};
  Nd::Vision::MatTemplatedz8u image = NoisyPlate({qr}, 1100, 900);
  EXPECT_EQ(Run1d(image, kQR).found, 0);
  CodeSearch search;
  Result r;
  Tl::Object list = LocationList();
  r.found = search.SearchQRTiles(image, r.text, list.Get(), r.symbolType);
  ASSERT_EQ(r.found, 1);
  EXPECT_EQ(r.text, "TILE-QR-31");
  EXPECT_EQ(r.symbolType, 64);
  r.outline = Outline(list);
  ASSERT_EQ(r.outline.size(), 5u);
  const double reach = qr.grid.rows * qr.module * 0.75; // half the code's diagonal
  for (const auto& p : r.outline) EXPECT_LT(std::hypot(p.x - qr.centreX, p.y - qr.centreY), reach);

  // An image no larger than a tile has no tiles: the scan of the whole image has already run.
  const CodeLayout small{EncodeQR("TILE-QR-31"), 30.0, 40.0, 0.4};
  Result none;
  Tl::Object empty = LocationList();
  Nd::Vision::MatTemplatedz8u tileSized = Render(small, 512, 400);
  EXPECT_EQ(search.SearchQRTiles(tileSized, none.text, empty.Get(), none.symbolType), 0);
  EXPECT_EQ(none.text, "untouched");
  EXPECT_EQ(zArrayList_Count(empty.Get()), 0u);
}

TEST(SurfaceBarcode_SearchQRDot, ReadsDotPeenedQR) {
  CodeLayout qr{EncodeQR("DOT-QR-7"), 25.0, 35.0, 0.7};
  qr.dots = true;
  CodeSearch search;
  std::string text;
  Tl::Object list = LocationList();
  Nd::Vision::MatTemplatedz8u image = Render(qr);
  cv::Size k(5, 5);
  image.Erode(k); // the dots grow into solid cells
  image.Binarize(128);
  ASSERT_EQ(search.SearchQRDot(image, text, list.Get()), 1);
  EXPECT_EQ(text, "DOT-QR-7");
  EXPECT_EQ(Outline(list).size(), 5u);
}

Result Run2d(Nd::Vision::MatTemplatedz8u image, int32_t timeout) {
  CodeSearch search;
  Result r;
  Tl::Object list = LocationList();
  r.found = search.Search2d(image, timeout, r.text, list.Get());
  r.outlines = zArrayList_Count(list.Get());
  r.outline = Outline(list);
  return r;
}

TEST(SurfaceBarcode_Search2d, ReadsDataMatrixWithItsBounds) {
  const CodeLayout dm{EncodeDataMatrix("DM-0042-X"), 22.0, 33.0, 0.5};
  for (int32_t timeout : {200, 0, INT_MAX}) {
    const Result r = Run2d(Render(dm), timeout);
    ASSERT_EQ(r.found, 1) << "time limit " << timeout;
    EXPECT_EQ(r.text, "DM-0042-X");
    ASSERT_EQ(r.outline.size(), 5u);
    EXPECT_EQ(r.outline[0].x, r.outline[4].x);
    EXPECT_EQ(r.outline[0].y, r.outline[4].y);
    // The rectangle's corners lie on the code's corners (within a module).
    const double half = dm.grid.rows * dm.module / 2;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& p : r.outline) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 22.0 - half, dm.module);
    EXPECT_NEAR(maxX, 22.0 + half, dm.module);
    EXPECT_NEAR(minY, 33.0 - half, dm.module);
    EXPECT_NEAR(maxY, 33.0 + half, dm.module);
  }
}

// The places a large image's DataMatrix search starts from: the code's box, the strongest cluster
// first; nothing on a plain noisy plate, nor where edges cover the image.
TEST(SurfaceBarcode_Search2d, EdgeClustersFindCodesAboveTheNoise) {
  constexpr int kEdgeStart = 77;
  const CodeLayout big{EncodeDataMatrix("CLUSTER-BIG-0001"), 10 + 300 * kPitch, 20 + 200 * kPitch, 0.5, 0, 30};
  const CodeLayout small{EncodeDataMatrix("CL-2"), 10 + 900 * kPitch, 20 + 700 * kPitch, 0.3, 0, 60};
  const auto contains = [](const cv::Rect& box, const CodeLayout& code, double reach) {
    const double x = (code.centreX - kOffset.x) / kPitch, y = (code.centreY - kOffset.y) / kPitch;
    return box.x <= x - reach && x + reach <= box.x + box.width && box.y <= y - reach && y + reach <= box.y + box.height;
  };
  const Nd::Vision::MatTemplatedz8u two = NoisyPlate({big, small}, 1100, 900);
  const std::vector<cv::Rect> boxes = Nd::Tools::EdgeClusters(two, kEdgeStart);
  ASSERT_EQ(boxes.size(), 2u);
  // Half the code's diagonal, in pixels: the whole turned code lies inside.
  EXPECT_TRUE(contains(boxes[0], big, big.grid.rows * big.module / kPitch * 0.71));
  EXPECT_TRUE(contains(boxes[1], small, small.grid.rows * small.module / kPitch * 0.71));
  for (const cv::Rect& b : boxes) EXPECT_LT(b.area(), 200 * 200);

  EXPECT_TRUE(Nd::Tools::EdgeClusters(NoisyPlate({}, 1100, 900, 20), kEdgeStart).empty());
  // A checkerboard of 12-pixel squares over the left part of a plain image: a cluster while it covers
  // less than half the image, texture beyond.
  for (const int boardCols : {200, 400}) {
    SCOPED_TRACE(boardCols);
    std::vector<uint8_t> board(700 * 600, 200);
    for (int r = 0; r < 600; ++r)
      for (int c = 0; c < boardCols; ++c) board[static_cast<size_t>(r) * 700 + c] = ((r / 12 + c / 12) % 2) ? 220 : 30;
    const std::vector<cv::Rect> found =
        Nd::Tools::EdgeClusters(Nd::Vision::MatTemplatedz8u(600, 700, board.data(), kOffset, {kPitch, kPitch, 1}), kEdgeStart);
    if (boardCols < 350) {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].x, 0);
      EXPECT_NEAR(found[0].width, boardCols + 16, 16);
      EXPECT_EQ(found[0].height, 600);
    } else {
      EXPECT_TRUE(found.empty());
    }
  }
}

// On a large image the code is read in its cluster's part: the outline in the whole image's units.
TEST(SurfaceBarcode_Search2d, ReadsAClusterOfALargeImageInWorldUnits) {
  const CodeLayout dm{EncodeDataMatrix("DM-PART-77"), 10 + 950 * kPitch, 20 + 120 * kPitch, 0.4, 0, 25};
  const Result r = Run2d(NoisyPlate({dm}, 1100, 900), 0);
  ASSERT_EQ(r.found, 1);
  EXPECT_EQ(r.text, "DM-PART-77");
  ASSERT_EQ(r.outline.size(), 5u);
  const double reach = dm.grid.rows * dm.module * 0.75; // beyond half the code's diagonal
  for (const auto& p : r.outline) EXPECT_LT(std::hypot(p.x - dm.centreX, p.y - dm.centreY), reach);
}

// The edge measure that lets Search2d skip images the region finder cannot start in: steps of 20 grey
// levels give 80 whichever way they run; only pixels with all eight neighbours count.
TEST(SurfaceBarcode_Search2d, StrongestCompassEdge) {
  auto image = [](int rows, int cols, auto grey) {
    std::vector<uint8_t> px(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) px[static_cast<size_t>(r) * cols + c] = static_cast<uint8_t>(grey(r, c));
    return Nd::Vision::MatTemplatedz8u(rows, cols, px.data(), {0, 0, 0}, {1, 1, 1});
  };
  struct Case {
    std::string name;
    Nd::Vision::MatTemplatedz8u image;
    int expected;
  };
  const Case cases[] = {
      {"flat", image(20, 20, [](int, int) { return 200; }), 0},
      {"gentle ramp", image(20, 30, [](int, int c) { return 3 * c; }), 24},
      {"step across", image(20, 20, [](int, int c) { return c < 10 ? 100 : 120; }), 80},
      {"step down", image(20, 20, [](int r, int) { return r < 7 ? 120 : 100; }), 80},
      {"diagonal step", image(20, 20, [](int r, int c) { return r + c < 19 ? 100 : 120; }), 80},
      {"single dark pixel", image(9, 9, [](int r, int c) { return r == 4 && c == 4 ? 0 : 255; }), 510},
      {"two columns: no pixel has all neighbours", image(9, 2, [](int r, int) { return r * 30; }), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Nd::Tools::StrongestCompassEdge(c.image, 1 << 20), c.expected) << c.name;
}

// Search2d skips images without an edge the region finder could start from; a code whose edges just
// reach that threshold (77 by the finder's default) is still read, one just below it never is.
TEST(SurfaceBarcode_Search2d, LowContrastAtTheEdgeThreshold) {
  const CodeLayout dm{EncodeDataMatrix("FAINT-20"), 15.0, 35.0, 0.6};
  for (int contrast : {19, 20, 40}) {
    const auto px = CodeImages::RenderGrey(dm, 300, 300, kOffset, kPitch, kPitch, static_cast<uint8_t>(120 - contrast), 120);
    Nd::Vision::MatTemplatedz8u image(300, 300, px.data(), kOffset, {kPitch, kPitch, 1});
    ASSERT_EQ(Nd::Tools::StrongestCompassEdge(image, 1 << 20), 4 * contrast);
    const Result r = Run2d(image, 0);
    EXPECT_EQ(r.found, contrast >= 20 ? 1 : 0) << "contrast " << contrast;
    if (r.found) {
      EXPECT_EQ(r.text, "FAINT-20");
    }
  }
}

TEST(SurfaceBarcode_Search2d, ABadTextDoesNotEndTheSearch) {
  const CodeLayout bad{EncodeDataMatrix("BAD\tTEXT"), 17.0, 25.0, 0.5};
  const CodeLayout good{EncodeDataMatrix("GOOD-TEXT"), 17.0, 40.0, 0.5};
  const Result r = Run2d(Render({bad, good}, 300, 300), 0);
  ASSERT_EQ(r.found, 1);
  EXPECT_EQ(r.text, "GOOD-TEXT");
  EXPECT_EQ(r.outlines, 1u);
  EXPECT_GT(r.outline[0].y, 32.0f) << "the outline is the good code's";
}

TEST(SurfaceBarcode_Search2d, LongPayloadsAndSmallImages) {
  std::string text;
  for (int i = 0; text.size() < 1100; ++i) text += "Lot " + std::to_string(i) + ", ";
  const CodeLayout dm{EncodeDataMatrix(text), 31.0, 41.0, 0.3};
  const Result r = Run2d(Render(dm, 420, 420), 0);
  ASSERT_EQ(r.found, 1);
  EXPECT_EQ(r.text, text);

  Nd::Vision::MatTemplatedz8u thin = Render(CodeLayout{EncodeDataMatrix("AB"), 11, 20.5, 0.1}, 200, 9);
  EXPECT_EQ(Run2d(thin, 200).found, 0);
  CodeSearch search;
  std::string t;
  Tl::Object list = LocationList();
  EXPECT_EQ(search.Search2dDot(thin, thin, t, list.Get()), 0);
}

TEST(SurfaceBarcode_CodeSearch, TimeLimitsAreNeverCutAndNeverNegative) {
  // Limits of any length give the deadline that far ahead, however long the decoder's longs are.
  const DmtxTime start{1700000000, 999999};
  struct Case {
    int32_t ms;
    time_t sec;
    unsigned long usec;
  };
  const Case cases[] = {{200, 1700000001, 199999}, {600001, 1700000601, 999}, {INT_MAX, 1700000000 + 2147484, 646999}};
  for (const Case& c : cases) {
    const DmtxTime d = Nd::Tools::DeadlineAfter(start, c.ms);
    EXPECT_EQ(d.sec, c.sec) << c.ms;
    EXPECT_EQ(d.usec, c.usec) << c.ms;
  }
  const CodeLayout dm{EncodeDataMatrix("AB"), 11, 11, 0.5};
  EXPECT_TL_THROW(Run2d(Render(dm, 220, 220), -1), zERROR_RANGE, "-1 ms");
}

// The location image of a dot-peened code: its area dark, the rest white.
Nd::Vision::MatTemplatedz8u LocationFor(const CodeLayout& layout, int cols, int rows) {
  CodeLayout solid = layout;
  solid.dots = false;
  solid.grid.dark.assign(solid.grid.dark.size(), 1);
  Nd::Vision::MatTemplatedz8u loc = Render(solid, cols, rows);
  loc.Binarize(128);
  return loc;
}

TEST(SurfaceBarcode_Search2dDot, ReadsTheRotatedDotFixture) {
  CodeLayout dm{EncodeDataMatrix("DOT-18", 4), 25.0, 35.0, 0.5};
  dm.dots = true;
  dm.angleDeg = 30;
  Nd::Vision::MatTemplatedz8u dots = Render(dm);
  Nd::Vision::MatTemplatedz8u location = LocationFor(dm, 300, 300);
  CodeSearch search;
  std::string text;
  Tl::Object list = LocationList();
  ASSERT_EQ(search.Search2dDot(location, dots, text, list.Get()), 1);
  EXPECT_EQ(text, "DOT-18");
  const auto outline = Outline(list);
  ASSERT_EQ(outline.size(), 5u);
  float cx = 0, cy = 0;
  for (size_t i = 0; i < 4; ++i) {
    cx += outline[i].x / 4;
    cy += outline[i].y / 4;
  }
  EXPECT_NEAR(cx, 25.0, 0.5);
  EXPECT_NEAR(cy, 35.0, 0.5);

  // Without a dark region there is no candidate.
  Nd::Vision::MatTemplatedz8u white = Render(CodeLayout{EncodeDataMatrix("X"), 500, 500, 0.5});
  white.Binarize(0);
  Tl::Object none = LocationList();
  EXPECT_EQ(search.Search2dDot(white, dots, text, none.Get()), 0);
  EXPECT_EQ(zArrayList_Count(none.Get()), 0u);
}

} // namespace
