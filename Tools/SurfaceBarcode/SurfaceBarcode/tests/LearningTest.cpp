// Learning: the combination grid, precedence of code kinds, counts, messages, with a scripted searcher.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <Tl/Logging.h>
#include "FakeSearch.h"
#include "Learning.h"

namespace {

using namespace Nd::Tools::Barcode;
using BarcodeTest::FakeAnswer;
using BarcodeTest::FakeSearch;

// Tests the code learning with a FakeSearch that scripts which trial reads what. The tests cover
// the combination grid, which code kind wins when several read, success and distinct-text counts,
// log lines and call numbers, type-restricted learning with its DataMatrix time limit, and the
// check of the current parameters after the trials. Grey gives a flat 60 x 60 mid-grey image, so
// every read comes from the script, not from pixels.
Nd::Vision::MatTemplatedz8u Grey() {
  std::vector<uint8_t> px(60 * 60, 128);
  return Nd::Vision::MatTemplatedz8u(60, 60, px.data(), {0, 0, 0}, {0.1, 0.1, 1});
}

// Installs a log sink that keeps only the lines logged from LearnCode, and puts the previous sink
// back on destruction.
struct Logged {
  Logged() {
    old = Tl::Logging::SetLogSink([this](const Tl::Logging::LogRecord& r) {
      if (r.function == "Nd::Tools::SurfaceBarcode::LearnCode") lines.push_back(r.text);
      return zOK;
    });
  }
  ~Logged() { Tl::Logging::SetLogSink(old); }
  Tl::Logging::LogSink old;
  std::vector<std::string> lines;
};

TEST(SurfaceBarcode_Learning, CombinationGrid) {
  LearnOptions o;
  o.codeTypes = {Any};
  CodeSettings start;
  start.threshold = 77;
  start.thresholdMultiplier = 0.7;
  const auto all = BuildCombinations(o, start);
  // The threshold method varies fastest, nine entries per scale, so entry 9 is the first at scale
  // 2.0.
  ASSERT_EQ(all.size(), 108u);
  EXPECT_EQ(all[0], (CodeSettings{Any, 0, 0, 1.0, None, 77, 0.7})) << "the first block carries the start values";
  // After the first entry the grid's own thresholds replace the start's 77: 64 at entry 1, 192 by
  // entry 4.
  EXPECT_EQ(all[1], (CodeSettings{Any, 0, 0, 1.0, Fixed, 64, 0.7}));
  EXPECT_EQ(all[4], (CodeSettings{Any, 0, 0, 1.0, Otsu, 192, 0.7})) << "Otsu keeps the latest threshold";
  EXPECT_EQ(all[7], (CodeSettings{Any, 0, 0, 1.0, Local, 192, 1.0}));
  EXPECT_EQ(all[8], (CodeSettings{Any, 0, 0, 1.0, Adaptive, 192, 1.0}));
  EXPECT_EQ(all[9], (CodeSettings{Any, 0, 0, 2.0, None, 192, 1.0}));
  EXPECT_EQ(all.back(), (CodeSettings{Any, 1, 1, 4.0, Adaptive, 192, 1.0}));
}

TEST(SurfaceBarcode_Learning, KindsTakePrecedenceOverTrialOrder) {
  const auto grid = [] {
    LearnOptions o;
    o.codeTypes = {Any};
    return BuildCombinations(o, CodeSettings{});
  }();
  struct Case {
    const char* name;
    std::vector<std::pair<int, FakeAnswer>> successes; // trial -> answer
    bool found;
    int learnedTrial;
    int32_t codeType;
  };
  // The cases show a precedence among kinds: QR read by zbar, then DataMatrix, dot QR, dot
  // DataMatrix, and one-dimensional codes last. Among one-dimensional successes the last one wins.
  const Case cases[] = {
      {"nothing", {}, false, -1, 0},
      {"one-dimensional: the last success", {{3, {1, "A", 128}}, {40, {1, "A", 13}}}, true, 40, EAN13},
      {"dot DataMatrix over a later one-dimensional code", {{10, {3, "D", 0}}, {90, {1, "A", 128}}}, true, 10,
       DatamatrixDotPeened},
      {"DataMatrix over dot QR and dot DataMatrix", {{5, {2, "D", 0}}, {6, {4, "Q", 0}}, {7, {3, "D", 0}}}, true, 5,
       Datamatrix},
      {"dot QR over dot DataMatrix", {{60, {3, "D", 0}}, {8, {4, "Q", 0}}}, true, 8, QRCodeDotPeened},
      {"QR read by zbar over everything", {{2, {1, "Q", 64}}, {3, {2, "D", 0}}, {70, {4, "Q", 0}}}, true, 2, QRCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSearch fake;
    // Trials are counted from each Search1d call, so a trial number is also an index into the
    // combination grid.
    fake.script = [&](int trial) {
      for (const auto& [t, a] : c.successes)
        if (t == trial) return a;
      return FakeAnswer{};
    };
    LearnRequest request;
    const LearnResult r = LearnCode(Grey(), {0.1, 0.1, 1}, request, fake, nullptr);
    // Every combination, then once the current parameters when a code was learned.
    EXPECT_EQ(fake.trial, c.found ? 108 : 107);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.successes, static_cast<int>(c.successes.size()));
    if (!c.found) continue;
    // The learned settings are the winning trial's grid entry, with codeType set to the kind that
    // trial read.
    CodeSettings expected = grid[static_cast<size_t>(c.learnedTrial)];
    expected.codeType = c.codeType;
    EXPECT_EQ(r.settings, expected);
  }
}

TEST(SurfaceBarcode_Learning, CountsMessagesAndTheCallNumber) {
  Logged log;
  FakeSearch same;
  // Odd trials read SAME, so 54 of the 108 grid trials succeed. All of them share one text.
  same.script = [](int trial) { return trial % 2 ? FakeAnswer{1, "SAME", 128} : FakeAnswer{}; };
  // first is the number the next learning logs in parentheses; the second learning logs first + 1.
  const int32_t first = NextLearnCallNumber();
  LearnResult r = LearnCode(Grey(), {0.1, 0.1, 1}, {}, same, nullptr);
  EXPECT_EQ(r.successes, 54);
  EXPECT_EQ(r.distinct, 1);
  FakeSearch differing;
  // distinct counts the first text once plus each success with another text. Here trials 50 to 107
  // read TWO, so the count is 1 + 58 = 59.
  differing.script = [](int trial) { return FakeAnswer{1, trial < 50 ? "ONE" : "TWO", 128}; };
  r = LearnCode(Grey(), {0.1, 0.1, 1}, {}, differing, nullptr);
  EXPECT_EQ(r.distinct, 59) << "every success whose text differs from the first counts";
  FakeSearch none;
  r = LearnCode(Nd::Vision::MatTemplatedz8u(), {0.1, 0.1, 1}, {}, none, nullptr);
  EXPECT_TRUE(none.calls.empty()) << "an empty image tries nothing";
  EXPECT_FALSE(r.found);
  // Three learnings produce one message each: single code, multiple codes, not found.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0].rfind("Single code found", 0), 0u);
  EXPECT_NE(log.lines[0].find(" (" + std::to_string(first) + ")"), std::string::npos);
  EXPECT_EQ(log.lines[1].rfind("Multiple codes found", 0), 0u);
  EXPECT_NE(log.lines[1].find(" (" + std::to_string(first + 1) + ")"), std::string::npos);
  EXPECT_EQ(log.lines[2].rfind("Code not found", 0), 0u);
}

TEST(SurfaceBarcode_Learning, ModeTwoSearchesOnlyTheCurrentType) {
  FakeSearch ean;
  LearnRequest request;
  request.learnMode = LearnParametersForType;
  request.codeType = request.current.codeType = EAN13;
  ean.script = [](int trial) { return trial == 12 ? FakeAnswer{1, "4006381333931", 13} : FakeAnswer{}; };
  const LearnResult r = LearnCode(Grey(), {0.1, 0.1, 1}, request, ean, nullptr);
  // 108 trials, then the current parameters once; zbar's searches only, each failed one looked at again
  // through a median.
  EXPECT_EQ(std::count(ean.calls.begin(), ean.calls.end(), "1d"), 109);
  EXPECT_EQ(std::count(ean.calls.begin(), ean.calls.end(), "1dSmoothed"), 108);
  // The total of 217 is 109 zbar searches plus 108 median retries, so no other search runs in this
  // mode.
  EXPECT_EQ(ean.calls.size(), 217u);
  // Every zbar call is limited to the requested EAN13.
  for (int32_t t : ean.codeTypes) ASSERT_EQ(t, EAN13);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.settings.codeType, EAN13);

  FakeSearch dm;
  // Here the trials are counted from Search2d, the search each DataMatrix trial starts with.
  dm.trialStart = "2d";
  request.codeType = Datamatrix;
  request.timeoutMs = 200;
  LearnCode(Grey(), {0.1, 0.1, 1}, request, dm, nullptr);
  // There is one Search2d call per combination and none for the current parameters, because
  // nothing was read.
  ASSERT_EQ(dm.timeouts.size(), 108u);
  EXPECT_EQ(dm.timeouts[0], kLearnMinTimeoutMs) << "the learning gives DataMatrix at least a second";
  FakeSearch unlimited;
  unlimited.trialStart = "2d";
  // A timeout of 0 is passed on unchanged rather than raised to the learning's minimum.
  request.timeoutMs = 0;
  LearnCode(Grey(), {0.1, 0.1, 1}, request, unlimited, nullptr);
  EXPECT_EQ(unlimited.timeouts[0], 0) << "no limit stays no limit";
}

TEST(SurfaceBarcode_Learning, TheTextMostTrialsReadIsLearned) {
  const auto grid = [] {
    LearnOptions o;
    o.codeTypes = {Any};
    return BuildCombinations(o, CodeSettings{});
  }();
  // The DataMatrix decoder reads the code in most trials and misreads it in a few later ones, as a
  // mirrored or subsampled image can make it; a dot-peened misread comes last of all.
  FakeSearch fake;
  fake.script = [](int trial) {
    if (trial == 100) return FakeAnswer{2, "1068", 0};
    if (trial == 104) return FakeAnswer{3, "O28", 0};
    // LOT-77 is read in 56 trials, 5 to 60, so it beats the single later misreads at 100 and 104.
    if (trial >= 5 && trial <= 60) return FakeAnswer{2, "LOT-77", 0};
    return FakeAnswer{};
  };
  Logged log;
  const LearnResult r = LearnCode(Grey(), {0.1, 0.1, 1}, {}, fake, nullptr);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.text, "LOT-77");
  // The settings come from trial 60, the last one that read the winning text.
  CodeSettings expected = grid[60];
  expected.codeType = Datamatrix;
  EXPECT_EQ(r.settings, expected);
  // The count is 1 for LOT-77 plus one for each of the two misreads.
  EXPECT_EQ(r.distinct, 3);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("Multiple codes found", 0), 0u);
}

TEST(SurfaceBarcode_Learning, CurrentParametersThatReadAnotherTextAreKept) {
  struct Case {
    std::string name;
    FakeAnswer now; // what the current parameters read after the trials
    bool learned;
  };
  const Case cases[] = {
      {"another text", {2, "LOT-78", 0}, false},
      {"the same text", {2, "LOT-77", 0}, true},
      {"nothing", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSearch fake;
    // Trials 0 to 29 read LOT-77; trial 108 is the current parameters' run after the grid.
    fake.script = [&](int trial) { return trial == 108 ? c.now : trial < 30 ? FakeAnswer{2, "LOT-77", 0} : FakeAnswer{}; };
    Logged log;
    const LearnResult r = LearnCode(Grey(), {0.1, 0.1, 1}, {}, fake, nullptr);
    // If the current parameters read a different text, they are kept and nothing is learned.
    // Reading the same text or nothing lets the learned settings stand.
    EXPECT_EQ(r.found, c.learned);
    EXPECT_EQ(r.keptCurrent, !c.learned);
    ASSERT_EQ(log.lines.size(), 1u);
    if (!c.learned) {
      EXPECT_NE(log.lines[0].find("parameters have been kept"), std::string::npos) << log.lines[0];
      EXPECT_NE(log.lines[0].find("\"LOT-78\" where the learning read \"LOT-77\""), std::string::npos) << log.lines[0];
    }
  }
}

TEST(SurfaceBarcode_Learning, ACodeReadOnlyWithinTheLearningsLongerLimitIsReported) {
  LearnRequest request;
  request.learnMode = LearnParametersForType;
  request.codeType = Datamatrix;
  request.timeoutMs = 200;
  request.current.codeType = Datamatrix;
  struct Case {
    std::string name;
    bool readsWithinTimeOut;
  };
  for (const Case& c : {Case{"read within TimeOut", true}, Case{"read only within a second", false}}) {
    SCOPED_TRACE(c.name);
    FakeSearch dm;
    dm.trialStart = "2d";
    // Trials 0 to 107 with the learning's limit, 108 the current parameters, 109 the learned ones
    // with TimeOut.
    dm.script = [&](int trial) {
      return trial < 108 || (trial == 109 && c.readsWithinTimeOut) ? FakeAnswer{2, "DM-9", 0} : FakeAnswer{};
    };
    Logged log;
    const LearnResult r = LearnCode(Grey(), {0.1, 0.1, 1}, request, dm, nullptr);
    EXPECT_TRUE(r.found);
    // There are 110 calls: 108 grid trials, the current parameters, then the learned settings with
    // the request's own limit.
    ASSERT_EQ(dm.timeouts.size(), 110u);
    // Grid trials run with kLearnMinTimeoutMs, not with the request's 200 ms.
    EXPECT_EQ(dm.timeouts[107], kLearnMinTimeoutMs);
    EXPECT_EQ(dm.timeouts[109], 200);
    ASSERT_EQ(log.lines.size(), 1u);
    // The warning about the two limits appears only when the learned settings fail within the
    // request's TimeOut.
    EXPECT_EQ(log.lines[0].find("read within 1000 ms but not within the TimeOut of 200 ms") != std::string::npos,
              !c.readsWithinTimeOut)
        << log.lines[0];
  }
}

} // namespace
