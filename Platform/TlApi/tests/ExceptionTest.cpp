// Tl::Exception: its parts, its message, and how it is written to the host log.
#include <string>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

using Tl::Exception;
using Tl::Testing::LogCapture;

// Checks that Tl::Exception keeps the line, file, status, origin and text it was built with, and
// composes what() from them. Checks that the throw and check macros record the line where they
// fire. Checks how LogException and LogBackTrace write to the log through a LogCapture sink. The
// log tests expect every record at internal-error level, and expect logging to swallow a failing
// sink instead of throwing.
TEST(TlApi_Exception, KeepsItsPartsAndComposesAMessage) {
  struct Case {
    int line;
    const char* file;
    zStatus status;
    const char* origin;
    std::string text;
    const char* what;
  };
  // The three rows cover a full message, an empty text, and a null file and origin. The empty text
  // drops the colon and the text. The null file and origin print as "?" and "operation" in what(),
  // while File() and Origin() read as empty.
  const Case cases[] = {
      {42, "Tools/A/A.cpp", zERROR_PARAMETER, "Nd::Tools::A::Execute", "Bad input.",
       "Nd::Tools::A::Execute failed with status -997 (Tools/A/A.cpp:42): Bad input."},
      {7, "B.cpp", zFAIL, "SetParamAttrs", "", "SetParamAttrs failed with status 0 (B.cpp:7)"},
      {0, nullptr, -989, nullptr, "", "operation failed with status -989 (?:0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Exception e(c.line, c.file, c.status, c.origin, c.text);
    EXPECT_EQ(e.Line(), c.line);
    EXPECT_EQ(e.File(), c.file != nullptr ? c.file : "");
    EXPECT_EQ(e.Status(), c.status);
    EXPECT_EQ(e.Origin(), c.origin != nullptr ? c.origin : "");
    EXPECT_EQ(e.Text(), c.text);
    EXPECT_STREQ(e.what(), c.what);
  }
}

TEST(TlApi_Exception, ThrowMacrosRecordThisLineAndCheckRejectsEveryStatusButOne) {
  int line = 0;
  try {
    // __LINE__ + 1 is the line of the macro below, so the recorded line can be compared exactly.
    line = __LINE__ + 1;
    TL_THROW_TEXT(zERROR_IO, "Tl::Test::Throw", "disk gone");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Line(), line);
    EXPECT_NE(e.File().find("ExceptionTest.cpp"), std::string::npos);
    EXPECT_EQ(e.Origin(), "Tl::Test::Throw");
    EXPECT_EQ(e.Text(), "disk gone");
  }
  EXPECT_NO_THROW(TL_CHECK(zOK, "Tl::Test::Check"));
  // Every status except zOK makes TL_CHECK throw, positive 2 included, and the thrown status is
  // the one that was checked.
  for (zStatus status : {zFAIL, zERROR_PARAMETER, zERROR_NOT_FOUND, 2}) {
    SCOPED_TRACE(status);
    EXPECT_TL_THROW(TL_CHECK(status, "Tl::Test::Check"), status, "");
  }
  // TL_THROW without a text leaves Text() empty.
  EXPECT_TL_THROW(TL_THROW(zERROR_RANGE, "Tl::Test::Throw"), zERROR_RANGE, "");
}

TEST(TlApi_Exception, LogExceptionAndBackTraceWriteInternalErrors) {
  LogCapture capture;
  const Exception withText(17, "Src/Tool.cpp", zERROR_PARAMETER, "Nd::Tools::Tool::Init", "No sensor.");
  const Exception bare(3, "Src/Other.cpp", zFAIL, "Nd::Tools::Other::Run");
  Exception::LogException(withText, 0);
  Exception::LogBackTrace(withText);
  Exception::LogException(bare, 0);
  const auto records = capture.Records();
  // There are three records: LogException writes one per call and LogBackTrace writes one.
  ASSERT_EQ(records.size(), 3u);
  for (const auto& record : records) EXPECT_EQ(record.level, Tl::Logging::LevelInternalError);
  EXPECT_EQ(records[0].function, "Nd::Tools::Tool::Init");
  EXPECT_EQ(records[0].file, "Src/Tool.cpp");
  EXPECT_EQ(records[0].line, 17);
  EXPECT_EQ(records[0].text, "Exception with status -997: No sensor.");
  // The back trace puts file, line and origin into its text, while LogException carries them in
  // the record's fields.
  EXPECT_EQ(records[1].text, "Thrown at Src/Tool.cpp:17 in Nd::Tools::Tool::Init");
  // Without a text, the record ends after the status, with no colon.
  EXPECT_EQ(records[2].text, "Exception with status 0");
}

TEST(TlApi_Exception, LoggingAnExceptionNeverThrowsEvenWhenTheLogFails) {
  LogCapture capture;
  capture.FailAll(zERROR_IO);
  const Exception e(1, "f", zFAIL, "o", "t");
  EXPECT_NO_THROW(Exception::LogException(e, 0));
  EXPECT_NO_THROW(Exception::LogBackTrace(e));
  // Both calls reached the sink even though each failed, so the failure is swallowed rather than
  // rethrown.
  EXPECT_EQ(capture.Count(), 2u);
}
