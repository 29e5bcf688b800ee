// Started by ProgramRunTest with the case to play in ZYK_PROBE_ROLE and its own path in
// ZYK_PROBE_PROGRAM; without them every case passes at once.
#include <process/ProgramRun.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Plays(const char* role) {
  const char* playing = std::getenv("ZYK_PROBE_ROLE");
  return playing && std::string(playing) == role;
}

// This program again, playing `role`.
ZykTest::ProgramRun RunAs(const char* role, const std::string& filter) {
  const char* self = std::getenv("ZYK_PROBE_PROGRAM");
  return ZykTest::RunProgram(self ? self : "", {"--gtest_filter=" + filter}, {{"ZYK_PROBE_ROLE", role}});
}

TEST(RunReportProbe, Talks) {
  if (!Plays("talker")) return;
  std::fputs("said on the output stream\n", stdout);
  std::fputs("said on the error stream\n", stderr);
  std::fflush(nullptr);
  std::_Exit(3);
}

TEST(RunReportProbe, FindsItsProgramFailed) {
  if (!Plays("failing checker")) return;
  RunAs("quiet", "RunReportProbe.Talks");
  const ZykTest::ProgramRun run = RunAs("talker", "RunReportProbe.Talks");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(RunReportProbe, FindsItsProgramWorked) {
  if (!Plays("passing checker")) return;
  const ZykTest::ProgramRun run = RunAs("talker", "RunReportProbe.Talks");
  EXPECT_EQ(run.exitCode, 3);
}

} // namespace
