// Image preparation, the choice of searches and their order.
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <tl/TlTestSupport.h>
#include "FakeSearch.h"
#include "Preparation.h"

namespace {

using namespace Nd::Tools::Barcode;
using Nd::Vision::MatTemplatedz8u;

MatTemplatedz8u Ramp(int rows, int cols) {
  std::vector<uint8_t> px(static_cast<size_t>(rows) * cols);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 256);
  return MatTemplatedz8u(rows, cols, px.data(), {0, 0, 0}, {1, 1, 1});
}

struct Prepared {
  MatTemplatedz8u decode, location, dot, second;
};

Prepared Prepare(MatTemplatedz8u image, const zPoint3d64f& scale, const CodeSettings& s, bool dot = false) {
  Prepared p;
  p.decode = std::move(image);
  PrepareImages(scale, s, p.decode, p.location, p.dot, p.second, dot);
  return p;
}

TEST(SurfaceBarcode_Preparation, SizesFromScaleAndSubsampling) {
  struct Case {
    int cols, rows;
    zPoint3d64f scale;
    double subsampling;
    cv::Size expected;
  };
  const Case cases[] = {
      {100, 50, {0.1, 0.2, 1}, 1.0, {100, 100}}, {100, 50, {0.1, 0.1, 1}, 1.0, {100, 50}},
      {50, 100, {0.2, 0.1, 1}, 1.0, {100, 100}}, {101, 101, {0.1, 0.1, 1}, 2.0, {51, 51}},
      {10, 10, {0.1, 0.1, 1}, 255.0, {1, 1}},    {100, 50, {-0.1, 0.2, 1}, 1.0, {100, 100}} /* absolute scales */,
      {100, 50, {0.1, 0.2, 1}, 0.0, {100, 100}} /* no subsampling */,
  };
  for (const Case& c : cases) {
    CodeSettings s;
    s.subsampling = c.subsampling;
    EXPECT_EQ(Prepare(Ramp(c.rows, c.cols), c.scale, s).decode.GetSize(), c.expected) << c.cols << "x" << c.rows;
  }
}

TEST(SurfaceBarcode_Preparation, RefusesUnusableScalesAndHugeImages) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const zPoint3d64f& scale : {zPoint3d64f{0, 0.1, 1}, zPoint3d64f{0.1, NAN, 1}, zPoint3d64f{inf, 0.1, 1}})
    EXPECT_TL_THROW(Prepare(Ramp(10, 10), scale, {}), zERROR_PARAMETER, "scale");
  EXPECT_TL_THROW(Prepare(Ramp(10, 10), {1e300, 1e-300, 1}, {}), zERROR_RANGE, "pixel cap");
}

TEST(SurfaceBarcode_Preparation, ThresholdPolarityAndCopies) {
  CodeSettings fixed;
  fixed.thresholdMode = Fixed;
  fixed.threshold = 100;
  fixed.reversePolarity = 1;
  Prepared p = Prepare(Ramp(1, 200), {1, 1, 1}, fixed);
  EXPECT_EQ(p.decode.GetMat().at<uint8_t>(0, 99), 255) << "below the threshold, then negated";
  EXPECT_EQ(p.decode.GetMat().at<uint8_t>(0, 100), 0);
  EXPECT_EQ(cv::countNonZero(p.location.GetMat() != p.decode.GetMat()), 0) << "without dots: copies";
  EXPECT_EQ(cv::countNonZero(p.second.GetMat() != p.decode.GetMat()), 0);

  CodeSettings none;
  none.reversePolarity = 1;
  p = Prepare(Ramp(1, 200), {1, 1, 1}, none);
  EXPECT_EQ(p.decode.GetMat().at<uint8_t>(0, 55), 200) << "the grey image negated";

  CodeSettings mirrored;
  mirrored.mirrored = 1;
  p = Prepare(Ramp(2, 2), {1, 1, 1}, mirrored);
  EXPECT_EQ(p.decode.GetMat().at<uint8_t>(0, 0), 2);
  EXPECT_EQ(p.decode.Scale().y, -1);

  p = Prepare(Ramp(80, 80), {1, 1, 1}, {}, true);
  EXPECT_EQ(p.location.GetSize(), cv::Size(80, 80));
  EXPECT_NE(cv::countNonZero(p.location.GetMat() != p.decode.GetMat()), 0) << "dot images differ";
}

TEST(SurfaceBarcode_Preparation, SearchChoiceAndSymbolTypes) {
  struct Case {
    int32_t type;
    SearchFlags flags;
  };
  const Case cases[] = {
      {Any, {1, 1, 1, 1, 1}},         {Barcode1dAll, {1, 0, 0, 0, 0}}, {QRCode, {0, 0, 1, 0, 0}},
      {Datamatrix, {0, 1, 0, 0, 0}},  {DatamatrixDotPeened, {0, 0, 0, 1, 0}}, {QRCodeDotPeened, {0, 0, 0, 0, 1}},
      {7, {0, 0, 0, 0, 0}},           {CODE128, {1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SearchFlags f;
    SelectSearches(c.type, f);
    EXPECT_EQ(std::vector<int>({f.oneD, f.datamatrix, f.qr, f.datamatrixDot, f.qrDot}),
              std::vector<int>({c.flags.oneD, c.flags.datamatrix, c.flags.qr, c.flags.datamatrixDot, c.flags.qrDot}))
        << c.type;
  }
  const std::pair<int32_t, int32_t> types[] = {{8, EAN8},    {9, UPCE},     {10, ISBN10}, {12, UPCA},
                                               {13, EAN13},  {14, ISBN13},  {25, I2of5},  {39, CODE39},
                                               {57, PDF417}, {64, QRCode},  {128, CODE128}, {93, Barcode1dAll}};
  for (const auto& [zbar, code] : types) EXPECT_EQ(MapZbarSymbolType(zbar), code) << zbar;
}

TEST(SurfaceBarcode_Preparation, SearchesRunInOrderUntilOneReads) {
  BarcodeTest::FakeSearch fake;
  fake.script = [](int) { return BarcodeTest::FakeAnswer{3, "DOT", 0}; };
  PreparedImages images;
  std::string text;
  int32_t type = 0;
  SearchFlags all;
  SelectSearches(Any, all);
  EXPECT_EQ(RunSearches(fake, all, Any, 200, images, text, nullptr, type), SearchKind::DatamatrixDot);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"1d", "2d", "2dDot"}));
  EXPECT_EQ(text, "DOT");
  SearchFlags none;
  EXPECT_EQ(RunSearches(fake, none, 7, 200, images, text, nullptr, type), SearchKind::None);
  EXPECT_EQ(fake.calls.size(), 3u);
  // The look through a median comes once every other search read nothing, and reads as zbar.
  BarcodeTest::FakeSearch late;
  late.script = [](int) { return BarcodeTest::FakeAnswer{5, "GRAIN", 128}; };
  EXPECT_EQ(RunSearches(late, all, Any, 200, images, text, nullptr, type), SearchKind::Zbar);
  EXPECT_EQ(late.calls, (std::vector<std::string>{"1d", "2d", "2dDot", "qrDot", "1dSmoothed"}));
  EXPECT_EQ(text, "GRAIN");
  EXPECT_EQ(type, 128);
  SearchFlags dataMatrix;
  SelectSearches(Datamatrix, dataMatrix);
  BarcodeTest::FakeSearch onlyDm;
  EXPECT_EQ(RunSearches(onlyDm, dataMatrix, Datamatrix, 200, images, text, nullptr, type), SearchKind::None);
  EXPECT_EQ(onlyDm.calls, (std::vector<std::string>{"2d"})) << "no zbar search, no second look";
}

} // namespace

namespace {

Deadline Passed() { return Deadline(Deadline::Clock::now() - std::chrono::seconds(1), 200); }

// The message a stage's time running out gives, or "" when it gave none.
template <class F> std::string TimeUpText(F&& f) {
  try {
    f();
  } catch (const TimeUp& e) {
    return e.what();
  }
  return {};
}

// Once the TimeOut passed, the DataMatrix search and the QR tiles stop before their next band of rows
// or tile, and say which it was.
TEST(SurfaceBarcode_Deadline, LimitedSearchesStopOnceTheTimeOutPassedAndNameThemselves) {
  const Deadline passed = Passed();
  const MatTemplatedz8u large = Ramp(700, 900);
  BarcodeTest::FakeSearch fake;
  std::string text;
  int32_t type = 0;
  struct Case {
    const char* stage;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"the QR tiles were searched",
       [&] {
         MatTemplatedz8u m = large;
         fake.SetDeadline(&passed);
         fake.CodeSearch::SearchQRTiles(m, text, nullptr, type);
       }},
      {"the DataMatrix codes' places were sought", [&] { Nd::Tools::EdgeClusters(large, 10, &passed); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    EXPECT_EQ(TimeUpText(c.run), std::string("the TimeOut of 200 ms passed while ") + c.stage);
  }
  EXPECT_TRUE(fake.calls.empty()) << "no search starts after the deadline";
  // Without a deadline nothing stops.
  EXPECT_EQ(TimeUpText([&] { Nd::Tools::EdgeClusters(large, 10, nullptr); }), "");
}

// A limited search out of time reads nothing and the next search runs; only when none read is the
// time that ran out said.
TEST(SurfaceBarcode_Deadline, ASearchOutOfTimeLetsTheNextOnesRun) {
  struct OutOfTimeDataMatrix : BarcodeTest::FakeSearch {
    int Search2d(Nd::Vision::MatTemplatedz8u& image, int32_t timeout, std::string& text, zArrayList l) override {
      FakeSearch::Search2d(image, timeout, text, l);
      throw TimeUp("the TimeOut of 200 ms passed while the DataMatrix codes' places were sought");
    }
  };
  PreparedImages images;
  images.decode = Ramp(40, 40);
  SearchFlags all;
  SelectSearches(Any, all);
  std::string text;
  int32_t type = 0;
  OutOfTimeDataMatrix reads;
  reads.script = [](int) { return BarcodeTest::FakeAnswer{4, "DOT QR", 0}; };
  EXPECT_EQ(RunSearches(reads, all, Any, 200, images, text, nullptr, type), SearchKind::QRDot);
  EXPECT_EQ(reads.calls, (std::vector<std::string>{"1d", "2d", "2dDot", "qrDot"}));
  OutOfTimeDataMatrix none;
  EXPECT_EQ(TimeUpText([&] { RunSearches(none, all, Any, 200, images, text, nullptr, type); }),
            "the TimeOut of 200 ms passed while the DataMatrix codes' places were sought");
  EXPECT_EQ(none.calls, (std::vector<std::string>{"1d", "2d", "2dDot", "qrDot", "1dSmoothed"}));
}

// The TimeOut is one budget for the limited searches of every look of an input set: a look with another
// to come gets half of it; the last look gets the rest, and none once all is spent, which it says.
TEST(SurfaceBarcode_Deadline, LooksOfAnInputSetShareOneTimeOut) {
  struct SeesItsDeadline : BarcodeTest::FakeSearch {
    int32_t leftMs = -1;
    int Search2d(Nd::Vision::MatTemplatedz8u& image, int32_t timeout, std::string& text, zArrayList l) override {
      leftMs = deadline_ ? deadline_->LeftMs() : -1;
      return FakeSearch::Search2d(image, timeout, text, l);
    }
  };
  PreparedImages images;
  images.decode = Ramp(40, 40);
  SearchFlags dataMatrix;
  SelectSearches(Datamatrix, dataMatrix);
  std::string text;
  int32_t type = 0;

  // The first of two looks gets half; a look after 150 ms were spent, the 50 left.
  const struct {
    const char* name;
    int looks, spentMs, mostLeftMs;
  } shares[] = {{"the first of two looks", 2, 0, 100}, {"after 150 ms were spent", 1, 150, 50}};
  for (const auto& c : shares) {
    SCOPED_TRACE(c.name);
    SearchBudgets budgets(200, c.looks);
    budgets.datamatrix.Spend(std::chrono::milliseconds(c.spentMs));
    SeesItsDeadline search;
    EXPECT_EQ(RunSearches(search, dataMatrix, Datamatrix, 200, images, text, nullptr, type, &budgets), SearchKind::None);
    EXPECT_EQ(search.calls, (std::vector<std::string>{"2d"}));
    EXPECT_GE(search.leftMs, 1);
    EXPECT_LE(search.leftMs, c.mostLeftMs);
  }

  SearchBudgets spent(200);
  spent.datamatrix.Spend(std::chrono::milliseconds(200));
  SeesItsDeadline none;
  EXPECT_EQ(TimeUpText([&] { RunSearches(none, dataMatrix, Datamatrix, 200, images, text, nullptr, type, &spent); }),
            "the TimeOut of 200 ms was spent before the DataMatrix search");
  EXPECT_TRUE(none.calls.empty());
  // Each kind has its own: the tiles keep theirs, and a TimeOut of 0 has no limit however much is spent.
  EXPECT_FALSE(spent.qrTiles.Start().Passed());
  Budget unlimited(0);
  unlimited.Spend(std::chrono::hours(1));
  EXPECT_FALSE(unlimited.Start().Bounded());
}

// The scans see the marks light on dark only where they stand clearly on the side that shows them so.
TEST(SurfaceBarcode_Preparation, MarksAreLightOnDarkOnlyClearlyOnTheirSide) {
  struct Case {
    double above, below;
    bool reverse, lightOnDark;
  };
  const Case cases[] = {
      {0.2, 0, false, true},      {0.2, 0, true, false},     {0, 0.2, true, true},       {0, 0.2, false, false},
      {0.001, 0, false, true},    {0.0009, 0, false, false}, // a thousandth of the points at least
      {0.2, 0.02, false, true},   {0.2, 0.021, false, false}, // ten times the other side's
      {0.3, 0.27, false, false},  {0, 0, false, false},      {0, 0, true, false},
  };
  for (const Case& c : cases) {
    Nd::Vision::HeightGreyMap map;
    map.aboveShare = c.above;
    map.belowShare = c.below;
    EXPECT_EQ(MarksLightOnDark(map, c.reverse), c.lightOnDark)
        << "above " << c.above << ", below " << c.below << (c.reverse ? ", ReversePolarity" : "");
  }
}

} // namespace
