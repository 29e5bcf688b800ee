// Tl_Log: formatting, the record handed to the sink, the sink's answer as status, the default sink.
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

using namespace Tl::Logging;
using Tl::Testing::LogCapture;

// Exercises Tl_Log from formatting, through the record the sink receives, to the status it
// returns. LogCapture installs a recording sink for its own scope and can be told to fail.
// SetLogSink swaps sinks and answers the previous one; an empty sink stands for the default stderr
// writer. Every test that installs a sink by hand puts the previous one back, so later tests see
// their own capture or the default.
TEST(TlApi_Logging, TheRecordCarriesLineFileLevelFunctionAndFormattedText) {
  LogCapture capture;
  // A format with no conversions passes through unchanged, trailing space included.
  EXPECT_EQ(Tl_Log(64, "CommonTool.h", LevelInternalError, "Nd::Tools::CreateNdPluginLib", "EXCEPTION THROWN: "),
            zOK);
  EXPECT_EQ(Tl_Log(12, "Tool.cpp", LevelUserWarning, "Execute", "%d of %s at %.2f%%", 3, "frames", 12.5), zOK);
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].line, 64);
  EXPECT_EQ(records[0].file, "CommonTool.h");
  EXPECT_EQ(records[0].level, 0x8000000000000002ULL);
  EXPECT_EQ(records[0].function, "Nd::Tools::CreateNdPluginLib");
  EXPECT_EQ(records[0].text, "EXCEPTION THROWN: ");
  // printf rules apply: %.2f turns 12.5 into 12.50, and %% writes one percent sign.
  EXPECT_EQ(records[1].text, "3 of frames at 12.50%");
  EXPECT_EQ(records[1].level, 0x8000000100000001ULL);
}

TEST(TlApi_Logging, LongTextsAreNeverCut) {
  LogCapture capture;
  // Around the first buffer's size and far beyond it.
  for (size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 1023u, 70000u}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'x');
    capture.Clear();
    // The <%s> wrapper shows that neither end is lost. The 70000-character case formats to 70002
    // characters.
    ASSERT_EQ(Tl_Log(1, "f", LevelInternal, "fn", "<%s>", text.c_str()), zOK);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Records()[0].text, "<" + text + ">");
  }
}

TEST(TlApi_Logging, TheSinksAnswerIsTheStatus) {
  LogCapture capture;
  // The next two records fail with this status, and then the sink answers zOK again.
  capture.FailNext(zERROR_PARAMETER, 2);
  EXPECT_EQ(Tl_Log(1, "f", LevelUserInfo, "fn", "a"), zERROR_PARAMETER);
  EXPECT_EQ(Tl_Log(1, "f", LevelUserInfo, "fn", "b"), zERROR_PARAMETER);
  EXPECT_EQ(Tl_Log(1, "f", LevelUserInfo, "fn", "c"), zOK);
  capture.FailAll(zFAIL);
  // FailAll keeps failing until told otherwise, so all five calls answer zFAIL.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Tl_Log(1, "f", LevelUserInfo, "fn", "d"), zFAIL);
  EXPECT_EQ(capture.Count(), 8u); // failed records are recorded too
}

TEST(TlApi_Logging, ASinkThatThrowsYieldsAFailureStatusNotAnException) {
  // This sink never returns normally, so Tl_Log has to catch the exception itself and report
  // zFAIL.
  const LogSink previous = SetLogSink([](const LogRecord&) -> zStatus { throw std::runtime_error("sink down"); });
  zStatus status = zOK;
  EXPECT_NO_THROW(status = Tl_Log(1, "f", LevelUserError, "fn", "text"));
  EXPECT_EQ(status, zFAIL);
  // Restores the previous sink so the throwing one cannot reach later tests.
  SetLogSink(previous);
}

TEST(TlApi_Logging, ANullFormatFailsWithoutReachingTheSink) {
  LogCapture capture;
  // A null format is refused before any record is built, so the sink count stays 0.
  EXPECT_EQ(Tl_Log(1, "f", LevelUserInfo, "fn", nullptr), zFAIL);
  EXPECT_EQ(capture.Count(), 0u);
  // Null file and function are empty texts.
  EXPECT_EQ(Tl_Log(1, nullptr, LevelUserInfo, nullptr, "x"), zOK);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "");
  EXPECT_EQ(capture.Records()[0].function, "");
}

TEST(TlApi_Logging, TheDefaultSinkWritesOneLineToStderr) {
  // Installing nullptr selects the default sink, which writes to stderr.
  const LogSink previous = SetLogSink(nullptr);
  testing::internal::CaptureStderr();
  const zStatus first = Tl_Log(5, "Tool.cpp", LevelUserWarning, "Nd::Tools::Tool::Execute", "%s", "No input");
  const zStatus second = Tl_Log(6, "Tool.cpp", 0x42, "fn", "odd level");
  const std::string written = testing::internal::GetCapturedStderr();
  SetLogSink(previous);
  EXPECT_EQ(first, zOK);
  EXPECT_EQ(second, zOK);
  // Each record becomes one line: the level's name in brackets, or "level" and hex for an unknown
  // level, then the function, a colon and the text. File and line are not written.
  EXPECT_EQ(written, "[user warning] Nd::Tools::Tool::Execute: No input\n[level 0x42] fn: odd level\n");
}

TEST(TlApi_Logging, SetLogSinkAnswersThePreviousSinkAndCapturesNest) {
  const LogSink outside = SetLogSink(nullptr);
  // The second swap answers the default installed just before, which converts to false.
  EXPECT_FALSE(SetLogSink(nullptr)); // the default answers as an empty sink
  {
    LogCapture outer;
    {
      // The inner capture takes over from the outer one and hands the sink back when it goes out
      // of scope.
      LogCapture inner;
      Tl_Log(1, "f", LevelUserInfo, "fn", "inner");
      EXPECT_EQ(inner.Count(), 1u);
    }
    Tl_Log(1, "f", LevelUserInfo, "fn", "outer");
    EXPECT_EQ(outer.Count(), 1u);
    EXPECT_TRUE(outer.Contains("outer"));
    // The inner record stayed with the inner capture, so captures nest like a stack.
    EXPECT_FALSE(outer.Contains("inner"));
  }
  EXPECT_FALSE(SetLogSink(nullptr)); // back to the default
  SetLogSink(outside);
}

TEST(TlApi_Logging, LevelNames) {
  struct Row {
    uint64_t level;
    const char* name;
  };
  const Row rows[] = {{0x8000000100000000ULL, "user information"},
                      {0x8000000100000001ULL, "user warning"},
                      {0x8000000100000002ULL, "user error"},
                      {0x8000000000000002ULL, "internal error"},
                      {0x8000000000000000ULL, "internal"},
                      {0x8000000000000001ULL, "level 0x8000000000000001"},
                      {0, "level 0x0"}};
  // Known levels have names. Any other level, 0 included, prints as "level 0x" followed by
  // unpadded lower-case hex.
  for (const Row& row : rows) EXPECT_EQ(LevelName(row.level), row.name);
}

TEST(TlApi_Logging, RecordsFromManyThreadsAllArriveWhileSinksAreSwapped) {
  LogCapture capture;
  constexpr int kThreads = 4;
  constexpr int kRecords = 200;
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Swapping in a sink that forwards to the capture keeps every record countable.
    while (!stop) {
      // Between these two calls the default sink is installed, so a record logged in that moment
      // goes to stderr instead of the capture.
      LogSink current = SetLogSink(nullptr);
      SetLogSink(current);
    }
  });
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Started before the threads so that every stderr record is caught.
  testing::internal::CaptureStderr(); // records that meet the default sink between two swaps
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRecords; ++i)
        if (Tl_Log(i, "f", LevelInternal, "fn", "thread %d record %d", t, i) != zOK) ++failures;
    });
  for (auto& thread : threads) thread.join();
  stop = true;
  swapper.join();
  const std::string stderrText = testing::internal::GetCapturedStderr();
  size_t toStderr = 0;
  // The default sink writes one line per record, so counting newlines counts records.
  for (char c : stderrText) toStderr += c == '\n';
  EXPECT_EQ(failures, 0);
  // Every record reaches exactly one of the two sinks: none is lost and none is counted twice.
  EXPECT_EQ(capture.Count() + toStderr, static_cast<size_t>(kThreads * kRecords));
}
