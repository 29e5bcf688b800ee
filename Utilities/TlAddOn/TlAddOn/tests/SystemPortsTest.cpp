// The settings file, the process runner and the worker threads.
#include <ZykFixtures.h>
#include <filesystem>
#include <future>
#include <regex>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>

#include "Settings.h"
#include "SystemPorts.h"
#include "WholeFile.h"

namespace {

namespace fs = std::filesystem;
using namespace TlAddOn;
using ::testing::ElementsAre;

class TlAddOn_System : public ::testing::Test {
protected:
  void SetUp() override { folder_ = ZykFixtures::MakeTempFolder("tladdon-sys"); }
  void TearDown() override { fs::remove_all(zApi::SystemPath(folder_)); }
  std::string folder_;
};

TEST_F(TlAddOn_System, SettingsKeepOtherLinesAndRefuseWhatTheyCannotHold) {
  const std::string path = folder_ + "/Default.ini";
  ZykFixtures::WriteFile(path, "; kept\n[Other]\nTar_Path=/elsewhere/\n\n[MAIN]\n  tar_path = /old/ \nFirmwarePath=\"/fw/\"\n");
  const Settings settings(path);
  EXPECT_EQ(settings.Read("Tar_Path"), "/old/");
  EXPECT_EQ(settings.Read("FirmwarePath"), "/fw/");
  EXPECT_EQ(settings.Read("TlXPath"), "");
  ASSERT_TRUE(settings.Write("Tar_Path", "/new/"));
  ASSERT_TRUE(settings.Write("ZykUtilPath", "/opt/TlZykUtil"));
  EXPECT_EQ(ZykFixtures::ReadFile(path), "; kept\n[Other]\nTar_Path=/elsewhere/\n\n[MAIN]\nTar_Path=/new/\n"
                                         "FirmwarePath=\"/fw/\"\nZykUtilPath=/opt/TlZykUtil\n");
  EXPECT_FALSE(settings.Write("Tar_Path", "/a\n[Main]\nZykUtilPath=/evil"));
  EXPECT_EQ(settings.Read("ZykUtilPath"), "/opt/TlZykUtil");
  ASSERT_TRUE(settings.Write("TlXPath", std::string(256, 'x')));
  EXPECT_EQ(settings.Read("TlXPath"), ""); // longer than a value may be: refused, not cut
  ASSERT_TRUE(settings.Write("TlXPath", std::string(255, 'x')));
  EXPECT_EQ(settings.Read("TlXPath"), std::string(255, 'x'));

  const Settings fresh(folder_ + "/new.ini");
  ASSERT_TRUE(fresh.Write("Tar_Path", "/p/"));
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/new.ini"), "[Main]\nTar_Path=/p/\n");
  EXPECT_EQ(EnsureTrailingBackslash("/a"), "/a/");
  EXPECT_EQ(EnsureTrailingBackslash("/a/"), "/a/");
}

// Settings in a folder named outside ASCII (Windows's narrow file calls take its ANSI code page).
TEST_F(TlAddOn_System, SettingsInAFolderNamedOutsideAscii) {
  const std::string folder = folder_ + "/Messung_\u00fc_\u03a9";
  fs::create_directories(zApi::SystemPath(folder));
  const Settings settings(folder + "/Default.ini");
  ASSERT_TRUE(settings.Write("Tar_Path", "/p/"));
  EXPECT_EQ(settings.Read("Tar_Path"), "/p/");
}

TEST_F(TlAddOn_System, WholeFileWriterLeavesNothingHalfWritten) {
  const std::string path = folder_ + "/update_config.xml";
  ZykFixtures::WriteFile(path, "old");
  {
    WholeFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("new but unfinished", 18));
  } // dropped before Commit
  EXPECT_EQ(ZykFixtures::ReadFile(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(zApi::SystemPath(folder_)), fs::directory_iterator()), 1);
  ASSERT_TRUE(WriteWholeFile(path, "new"));
  EXPECT_EQ(ZykFixtures::ReadFile(path), "new");
  EXPECT_FALSE(WriteWholeFile(folder_ + "/missing/x.xml", "x"));
}

TEST_F(TlAddOn_System, RunnerPassesTheArgumentVectorUntouched) {
  // The program records its arguments, one per line; none of them is interpreted on the way.
  const std::string program =
      ZykFixtures::FakeProgram(folder_, "record", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\npwd > cwd.txt\nexit 7\n");
  fs::create_directories(zApi::SystemPath(folder_ + "/work dir"));
  const std::vector<std::string> args{program, "--archive", "/fw/a b.dat", "x\"; touch pwned; \"", "$(id)", "*"};
  SpawnRunner runner;
  const ProcessResult result = runner.Run(args, folder_ + "/work dir", false);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/work dir/args.txt"), "--archive\n/fw/a b.dat\nx\"; touch pwned; \"\n$(id)\n*\n");
  // The working folder as the system writes it (Windows with backslashes).
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/work dir/cwd.txt"),
            zApi::PathText(zApi::SystemPath(folder_ + "/work dir").make_preferred()) + "\n");
  EXPECT_FALSE(fs::exists(zApi::SystemPath(folder_ + "/work dir/pwned")));

  EXPECT_FALSE(runner.Run({folder_ + "/absent"}, folder_, false).started);
  EXPECT_FALSE(runner.Run({}, folder_, false).started);
}

TEST_F(TlAddOn_System, RunnerCollectsBothStreamsAndWhyAStartFailed) {
  // Far more than a pipe holds on both streams, so a reader of one stream alone would hang; the input
  // is empty, so a program that reads it does not wait.
  const std::string program = ZykFixtures::FakeProgram(folder_, "talk",
                                      "#!/bin/sh\ncat\necho first out\necho first err >&2\n"
                                      "i=0; while [ $i -lt 3000 ]; do echo \"line $i of a long story\"; "
                                      "echo \"error $i of a long story\" >&2; i=$((i+1)); done\n"
                                      "echo last out\necho last err >&2\nexit 3\n");
  SpawnRunner runner;
  const ProcessResult result = runner.Run({program}, folder_, false);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 3);
  // The tail is kept: the cause of a failure is at the end.
  EXPECT_EQ(result.out.size(), kProcessOutputCap);
  EXPECT_EQ(result.err.size(), kProcessOutputCap);
  EXPECT_EQ(result.out.substr(result.out.size() - 9), "last out\n");
  EXPECT_EQ(result.err.substr(result.err.size() - 9), "last err\n");
  EXPECT_EQ(result.out.find("err"), std::string::npos);
  EXPECT_EQ(result.err.find("out"), std::string::npos);

  const ProcessResult absent = runner.Run({folder_ + "/absent"}, folder_, false);
  EXPECT_FALSE(absent.started);
  // The system's words and number (ENOENT and ERROR_FILE_NOT_FOUND are both 2).
  EXPECT_TRUE(std::regex_match(absent.startError, std::regex(R"([^ ].* \((errno|error) 2\))"))) << absent.startError;
}

TEST_F(TlAddOn_System, RunnerWaitsForAProgramHoweverLongItRuns) {
  const std::string program = ZykFixtures::FakeProgram(folder_, "slow", "#!/bin/sh\nsleep 1\necho done > finished.txt\nexit 0\n");
  SpawnRunner runner;
  const ProcessResult result = runner.Run({program}, folder_, false);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/finished.txt"), "done\n"); // it was never cut short
}

TEST(TlAddOn_ThreadExecutor, CompletionsRunWherePostedAndNotAfterShutdown) {
  std::vector<Completion> posted;
  std::mutex mutex;
  ThreadExecutor executor([&](Completion done) {
    std::lock_guard lock(mutex);
    posted.push_back(std::move(done));
  });
  std::vector<std::string> order;
  const auto caller = std::this_thread::get_id();
  std::thread::id jobThread;
  executor.Start([&]() -> Completion {
    jobThread = std::this_thread::get_id();
    return [&] { order.push_back("first"); };
  });
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  executor.Start([&, released]() -> Completion {
    released.wait();
    return [&] { order.push_back("second"); };
  });
  release.set_value();
  executor.WaitAll();
  EXPECT_NE(jobThread, caller);
  EXPECT_TRUE(order.empty()); // nothing ran on the worker
  ASSERT_EQ(posted.size(), 2u);
  for (Completion& done : posted) done();
  EXPECT_EQ(order.size(), 2u);

  posted.clear();
  order.clear();
  executor.Start([&]() -> Completion { return [&] { order.push_back("late"); }; });
  executor.Shutdown();
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  EXPECT_TRUE(order.empty()); // dropped: the dialog may be gone
}

} // namespace
