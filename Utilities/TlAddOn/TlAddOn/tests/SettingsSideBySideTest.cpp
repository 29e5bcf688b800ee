// The settings file shared by managers running at once, and by managers that were killed while saving.
#include <ZykFixtures.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>
#include <process/PosixProcess.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Settings.h"

namespace {

namespace fs = std::filesystem;
using namespace TlAddOn;

class TlAddOn_SettingsSideBySide : public ::testing::Test {
protected:
  void SetUp() override { folder_ = ZykFixtures::MakeTempFolder("tladdon-settings"); }
  void TearDown() override { fs::remove_all(zApi::SystemPath(folder_)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(zApi::SystemPath(folder_))) names.push_back(zApi::PathText(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string folder_;
};

using ZykTest::GonePid;

// Two managers save different settings at once, each many times: every save keeps the other's
// setting, so that each manager reads back what it saved last, and both end on their last values.
TEST_F(TlAddOn_SettingsSideBySide, TwoManagersSavingAtOnceKeepBothSettings) {
  const std::string path = folder_ + "/Default.ini";
  ZykFixtures::WriteFile(path, "[Main]\nTar_Path=/p/\n");
  constexpr int kWrites = 300;
  std::vector<pid_t> managers;
  for (const char* key : {"FirmwarePath", "ZykUtilPath"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const Settings settings(path);
      int lost = 0;
      for (int i = 0; i < kWrites; ++i) {
        if (!settings.Write(key, std::to_string(i))) _exit(100);
        if (settings.Read(key) != std::to_string(i)) ++lost;
      }
      _exit(std::min(lost, 99));
    }
    managers.push_back(pid);
  }
  for (pid_t pid : managers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of one manager undone by the other's";
  }
  const Settings settings(path);
  EXPECT_EQ(settings.Read("FirmwarePath"), std::to_string(kWrites - 1));
  EXPECT_EQ(settings.Read("ZykUtilPath"), std::to_string(kWrites - 1));
  EXPECT_EQ(settings.Read("Tar_Path"), "/p/");
}

// What killed managers left beside the file goes with the next save: their temporaries of this
// release and those of earlier releases, whose process is gone. One whose process still runs here
// stays. Managers killed while saving leave the file whole and nothing else.
TEST_F(TlAddOn_SettingsSideBySide, WhatKilledManagersLeftGoesWithTheNextSave) {
  const std::string path = folder_ + "/Default.ini";
  ZykFixtures::WriteFile(path, "[Main]\nTar_Path=/p/\n");
  // A process that runs here and began before the file was written (this process holds what it writes).
  const std::string gone = std::to_string(GonePid()), running = std::to_string(::getppid());
  const std::vector<std::string> left{".Default.ini.partial-" + gone + "-3", ".Default.ini.unfinished-" + gone + "-0"};
  for (const std::string& name : left) ZykFixtures::WriteFile(folder_ + "/" + name, "[Main]\nTar_Path=/half");
  const std::string kept = ".Default.ini.partial-" + running + "-1";
  ZykFixtures::WriteFile(folder_ + "/" + kept, "being written");
  ZykFixtures::WriteFile(folder_ + "/.Other.ini.partial-" + gone + "-1", "not ours");
  ASSERT_TRUE(Settings(path).Write("FirmwarePath", "/fw/"));
  EXPECT_EQ(Names(), (std::vector<std::string>{".Default.ini.lock", kept, ".Other.ini.partial-" + gone + "-1",
                                               "Default.ini"}));
  fs::remove(zApi::SystemPath(folder_ + "/" + kept));
  fs::remove(zApi::SystemPath(folder_ + "/.Other.ini.partial-" + gone + "-1"));

  for (int kill = 0; kill < 10; ++kill) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const Settings settings(path);
      for (int i = 0;; ++i) settings.Write("ZykUtilPath", std::string(100 + i % 1000, 'z'));
    }
    for (int i = 0; i < kill; ++i) ::sched_yield();
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  }
  const Settings settings(path);
  ASSERT_TRUE(settings.Write("Tar_Path", "/q/"));
  EXPECT_EQ(Names(), (std::vector<std::string>{".Default.ini.lock", "Default.ini"}));
  EXPECT_EQ(settings.Read("FirmwarePath"), "/fw/");
  EXPECT_EQ(settings.Read("Tar_Path"), "/q/");
}

// A settings file that is a link (to a file kept with a user's other settings) is written through: the
// link stays, the file it leads to has the new setting.
TEST_F(TlAddOn_SettingsSideBySide, ALinkIsWrittenThrough) {
  fs::create_directories(zApi::SystemPath(folder_ + "/kept"));
  ZykFixtures::WriteFile(folder_ + "/kept/manager.ini", "[Main]\nTar_Path=/p/\n");
  fs::create_symlink("kept/manager.ini", zApi::SystemPath(folder_ + "/Default.ini"));
  ASSERT_TRUE(Settings(folder_ + "/Default.ini").Write("FirmwarePath", "/fw/"));
  EXPECT_TRUE(fs::is_symlink(zApi::SystemPath(folder_ + "/Default.ini")));
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/kept/manager.ini"), "[Main]\nTar_Path=/p/\nFirmwarePath=/fw/\n");
}

} // namespace
