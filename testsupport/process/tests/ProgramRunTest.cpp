// Program runs as tests make them: a refused start says why in the system's words, and a test that
// fails after runs shows what each program said.
#include <process/ProgramRun.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The probe's run, its lines ended by "\n" (a Windows console program's text output ends them "\r\n").
ZykTest::ProgramRun Probe(const char* role, const std::string& filter) {
  ZykTest::ProgramRun run = ZykTest::RunProgram(ZYK_RUN_REPORT_PROBE, {"--gtest_filter=" + filter},
                                                {{"ZYK_PROBE_ROLE", role}, {"ZYK_PROBE_PROGRAM", ZYK_RUN_REPORT_PROBE}});
  for (std::string* text : {&run.out, &run.err}) std::erase(*text, '\r');
  return run;
}

TEST(ZykTest_ProgramRun, AFailedTestShowsWhatItsProgramsSaid) {
  const ZykTest::ProgramRun run = Probe("failing checker", "RunReportProbe.FindsItsProgramFailed");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // Both runs, below the failure, each with its arguments, its status and both streams.
  const size_t failure = run.out.find("Failure");
  const size_t report = run.out.find("The programs this test ran:");
  ASSERT_NE(failure, std::string::npos) << run.out;
  ASSERT_NE(report, std::string::npos) << run.out;
  EXPECT_LT(failure, report) << run.out;
  const std::string shown = run.out.substr(report);
  EXPECT_THAT(shown, HasSubstr("\"--gtest_filter=RunReportProbe.Talks\"\n"));
  EXPECT_THAT(shown, HasSubstr("  with ZYK_PROBE_ROLE=quiet\n  exit status 0 after "));
  EXPECT_THAT(shown, HasSubstr("  with ZYK_PROBE_ROLE=talker\n  exit status 3 after "));
  EXPECT_THAT(shown, HasSubstr("\n    | said on the output stream\n  standard error:\n"));
  EXPECT_THAT(shown, HasSubstr("  standard error:\n    | said on the error stream\n"));
}

TEST(ZykTest_ProgramRun, APassingTestShowsNoRuns) {
  const ZykTest::ProgramRun run = Probe("passing checker", "RunReportProbe.FindsItsProgramWorked");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("The programs this test ran")));
  EXPECT_THAT(run.out, Not(HasSubstr("said on the output stream")));
}

// The system's words and number: a start refused for a missing file (ENOENT and ERROR_FILE_NOT_FOUND
// are both 2) is told apart from any other refusal.
TEST(ZykTest_ProgramRun, ARefusedStartSaysTheSystemsError) {
  const fs::path folder = ZykTest::MakeTempFolder("zykrun");
  const fs::path absent = folder / "absent";
  try {
    const ZykTest::ProgramRun run = ZykTest::RunProgram(absent, {});
#ifdef ZYK_REFUSED_START_AS_STATUS_127
    EXPECT_EQ(run.exitCode, 127) << "the emulator's child could not run the program";
#else
    ADD_FAILURE() << "a missing program was started, exit status " << run.exitCode;
#endif
  } catch (const ZykTest::StartRefused& refused) {
    EXPECT_EQ(refused.code, 2u);
    EXPECT_TRUE(std::regex_match(refused.what(), std::regex("cannot start .*absent: [^ ].* \\((errno|error) 2\\)")))
        << refused.what();
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

} // namespace
