// Runs killed at any moment (SIGKILL: no handler runs) leave temporaries carrying their process id;
// the next run removes those no run holds any more in the folders it works in, and nothing else.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <iostream>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zApi/zLock.h>
#include <zApi/zSystemPath.h>

#include <process/PosixProcess.h>

#include "InjectorFixture.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;
using namespace InjectorTests;

namespace {

class TlZykUtil_KilledRuns : public TlZykUtil_Program {
protected:
  // The injector on the configuration in its folder, output and errors dropped; answers its pid.
  pid_t Start() {
    const std::string program = app_ + "/TlZykUtil";
    const std::string tmp = "TMPDIR=" + tmp_;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(work_.c_str()) != 0) _exit(127);
      char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--config"),
                            const_cast<char*>("update_config.xml"), nullptr};
      char* const envp[] = {const_cast<char*>(tmp.c_str()), nullptr};
      ::execve(program.c_str(), argv, envp);
      _exit(127);
    }
    return pid;
  }
  // Every temporary under the root: unpacking folders and unfinished files.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(zApi::SystemPath(root_))) {
      const std::string name = zApi::PathText(e.path().filename());
      if (name.find(".unfinished-") != std::string::npos || name.rfind("TlZykUtil-unpacking-", 0) == 0)
        found.push_back(zApi::PathText(e.path()).substr(root_.size()));
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

using ZykTest::GonePid;

TEST_F(TlZykUtil_KilledRuns, TheNextRunRemovesWhatKilledRunsLeft) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string host = HostFolder("host");
  fs::create_directories(zApi::SystemPath(host + "/bin/win64/plugins"));
  // Files large enough that a kill often lands in the unpacking or a save.
  const std::string big(1 << 20, 'x');
  const std::string package =
      Package("tool", Manifest("*", "Tool",
                               {{"linux_arm7", {{"ZykApp", "a.so", "/user/a.so", ""}}},
                                {"win", {{"ZykApp", "small.dll", "bin\\win64\\plugins\\small.dll", ""},
                                         {"ZykApp", "w.dll", "bin\\win64\\plugins\\w.dll", ""}}}}),
              {{"a.so", big}, {"small.dll", "s"}, {"w.dll", big}});
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw, host}, {package}));

  // What processes that are gone left (nobody holds it), and what running ones hold: this test, and a
  // run in another PID namespace whose id names nobody here. What nobody holds but a process running
  // here names may be a run of an earlier release, which held nothing: it stays too, and is said.
  const std::string gone = std::to_string(GonePid());
  const std::string running = std::to_string(::getpid());
  ZykFixtures::WriteFile(tmp_ + "/TlZykUtil-unpacking-" + gone + "-AbC123/1/tool/a.so", "x");
  // Marked as a run of this release marks its folder, the mark held by nobody: its run was killed.
  ZykFixtures::WriteFile(tmp_ + "/TlZykUtil-unpacking-" + gone + "-AbC123/" + zApi::HeldLock::kFolderMark, "");
  ZykFixtures::WriteFile(root_ + "/fw/.Out-14.2.3.dat.unfinished-" + gone + "-0", "x");
  ZykFixtures::WriteFile(host + "/bin/win64/plugins/.w.dll.unfinished-" + gone + "-2", "x");
  ZykFixtures::WriteFile(host + "/.zykPackages.xml.unfinished-" + gone + "-1", "x");
  const std::vector<std::string> kept{"/fw/.Out-14.2.3.dat.unfinished-" + gone + "-5",
                                      "/fw/.Out-14.2.3.dat.unfinished-" + running + "-0",
                                      "/tmp/TlZykUtil-unpacking-" + gone + "-Other1",
                                      "/tmp/TlZykUtil-unpacking-" + running + "-XyZ789"};
  for (const std::string& name : kept) fs::create_directories(fs::path(zApi::SystemPath(root_ + name)).parent_path());
  ZykFixtures::WriteFile(root_ + kept[0], "x");
  ZykFixtures::WriteFile(root_ + kept[1], "x");
  fs::create_directory(zApi::SystemPath(root_ + kept[2]));
  fs::create_directory(zApi::SystemPath(root_ + kept[3]));
  std::vector<zApi::HeldLock> holds(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(holds[i].Hold(root_ + kept[i]), zOK) << kept[i];
  std::vector<std::string> expected = kept;
  // An earlier release's run, still going: its process began long before its folder was last written
  // (the first process of this system stands for it). Not a moment old: a folder without a mark is not
  // judged while its run may be a moment after its making.
  const std::string earlierRun = "1";
  const std::string earlier = "/tmp/TlZykUtil-unpacking-" + earlierRun + "-AbC124";
  ZykFixtures::WriteFile(root_ + earlier + "/1/tool/a.so", "x");
  fs::last_write_time(zApi::SystemPath(root_ + earlier), fs::file_time_type::clock::now() - std::chrono::seconds(40));
  expected.push_back(earlier);
  std::sort(expected.begin(), expected.end());

  const auto started = std::chrono::steady_clock::now();
  auto r = RunConfig(Config("Out", {fw, host}, {package}));
  const auto whole = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Leftovers(), expected);
  // Each removal is said, as tlpryx says it, and so is what is kept for its process.
  for (const std::string& removed : {tmp_ + "/TlZykUtil-unpacking-" + gone + "-AbC123",
                                     root_ + "/fw/.Out-14.2.3.dat.unfinished-" + gone + "-0",
                                     host + "/bin/win64/plugins/.w.dll.unfinished-" + gone + "-2",
                                     host + "/.zykPackages.xml.unfinished-" + gone + "-1"})
    EXPECT_THAT(r.out, ::testing::HasSubstr("TlZykUtil: removing '" + Shown(removed) + "', left by run " + gone +
                                            ", which ended without finishing\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("TlZykUtil: keeping '" + Shown(root_ + earlier) + "': its run " + earlierRun +
                                          " still runs on this host, and a run of an earlier release holds no lock\n"));

  // Kills at random moments of a run; the next run succeeds and leaves nothing of them.
  std::random_device device;
  const unsigned seed = device();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
  for (int kill = 0; kill < 4; ++kill) {
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    r = RunConfig(Config("Out", {fw, host}, {package}));
    ASSERT_EQ(r.exitCode, 0) << "after kill " << kill << ": " << r.err;
    EXPECT_EQ(Leftovers(), expected) << "after kill " << kill;
  }
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(root_ + "/fw/Out-14.2.3.dat"), "data/12345-a.so"), big);
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/bin/win64/plugins/w.dll"), big);
}

// A leftover's folder in a temporary folder others may write: while it is removed, a swapper keeps
// replacing its subfolder with a link to a canary folder (another user's results, say). The removal
// goes by descriptors and follows no link: the canary keeps every file and its folders' modes.
TEST_F(TlZykUtil_KilledRuns, ALinkSwappedInDuringTheRemovalIsNotFollowed) {
  const std::string canary = root_ + "/canary";
  constexpr int kFolders = 60;
  for (int i = 0; i < kFolders; ++i) ZykFixtures::WriteFile(canary + "/s" + std::to_string(i) + "/f", "kept");
  for (int i = 0; i < kFolders; ++i) fs::permissions(zApi::SystemPath(canary + "/s" + std::to_string(i)), fs::perms(0555));
  struct ScopedTemporaryFolder {
    explicit ScopedTemporaryFolder(const std::string& folder) {
      if (const char* value = std::getenv("TMPDIR")) saved = value;
      ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
      if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
      else ::unsetenv("TMPDIR");
    }
    std::optional<std::string> saved;
  } temporaryFolder(tmp_);
  const std::string gone = std::to_string(GonePid());
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string leftover = tmp_ + "/TlZykUtil-unpacking-" + gone + "-Trial" + static_cast<char>('A' + trial % 26);
    const std::string tool = leftover + "/1/tool";
    for (int i = 0; i < kFolders; ++i) ZykFixtures::WriteFile(tool + "/s" + std::to_string(i) + "/f", "left");
    for (int i = 0; i < kFolders; ++i) fs::permissions(zApi::SystemPath(tool + "/s" + std::to_string(i)), fs::perms(0555));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      for (int n = 0; !stop.load(); ++n) {
        const std::string moved = tool + ".moved-" + std::to_string(n);
        if (::rename(tool.c_str(), moved.c_str()) == 0) {
          if (::symlink(canary.c_str(), tool.c_str()) != 0) {
          }
        } else {
          std::this_thread::yield();
        }
      }
    });
    std::streambuf* const shown = std::cout.rdbuf(nullptr); // the removal's progress lines
    { const TlZykUtil::ScratchFolder scratch; }
    std::cout.rdbuf(shown);
    stop = true;
    swapper.join();
    zApi::RemoveTree(leftover); // links the swapper made after the removal's last pass
    for (int i = 0; i < kFolders; ++i) {
      const std::string folder = canary + "/s" + std::to_string(i);
      ASSERT_EQ(ZykFixtures::ReadFile(folder + "/f"), "kept") << folder;
      ASSERT_EQ(fs::status(zApi::SystemPath(folder)).permissions(), fs::perms(0555)) << folder;
    }
  }
}

// Runs started side by side, each making unpacking folders again and again in one temporary folder:
// none is refused its folder because another looked at it in that moment, none calls a live run's
// folder a leftover, and nothing is left.
TEST_F(TlZykUtil_KilledRuns, RunsMakingUnpackingFoldersAtOnceNeitherFailNorRemoveEachOther) {
  constexpr int kRuns = 4, kFolders = 1500;
  std::vector<pid_t> runs;
  for (int i = 0; i < kRuns; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string said = root_ + "/said" + std::to_string(i);
      const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::setenv("TMPDIR", tmp_.c_str(), 1);
      int failed = 0;
      for (int n = 0; n < kFolders; ++n) {
        try {
          TlZykUtil::ScratchFolder scratch;
          ZykFixtures::WriteFile(scratch.NewFolder("tool") + "/a.so", "x");
        } catch (const std::exception& error) {
          std::cout << "failed: " << error.what() << std::endl;
          ++failed;
        }
      }
      std::cout.flush();
      _exit(failed == 0 ? 0 : 1);
    }
    runs.push_back(pid);
  }
  for (int i = 0; i < kRuns; ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(runs[i], &status, 0), runs[i]);
    const std::string said = ZykFixtures::ReadFile(root_ + "/said" + std::to_string(i));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said.substr(0, 2000);
    EXPECT_EQ(said.find("removing"), std::string::npos) << said.substr(0, 2000);
  }
  EXPECT_TRUE(fs::is_empty(zApi::SystemPath(tmp_)));
}

// What another user placed in a shared temporary folder under a leftover's name is not this run's
// to remove, whatever its process id says; the run says why it keeps it.
TEST_F(TlZykUtil_KilledRuns, AnotherUsersFolderIsKept) {
  if (!ZykTest::MaySwitchUsers()) GTEST_SKIP() << "needs a second user";
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string package = Package("tool", Manifest("*", "Tool", {{"linux_arm7", {{"ZykApp", "a.so", "/user/a.so", ""}}}}),
                                      {{"a.so", "a"}});
  const std::string leftover = tmp_ + "/TlZykUtil-unpacking-" + std::to_string(GonePid()) + "-Other1";
  ZykFixtures::WriteFile(leftover + "/1/tool/a.so", "theirs");
  // Marked by their killed run: the mark is theirs too, and stays.
  const std::string mark = leftover + "/" + zApi::HeldLock::kFolderMark;
  ZykFixtures::WriteFile(mark, "");
  for (const auto& entry : fs::recursive_directory_iterator(zApi::SystemPath(leftover)))
    ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(leftover.c_str(), 65534, 65534), 0);
  // Not a moment old: one that is is not looked at, whosever it is.
  fs::last_write_time(zApi::SystemPath(leftover), fs::file_time_type::clock::now() - std::chrono::minutes(1));
  const auto r = RunConfig(Config("Out", {fw}, {package}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ZykFixtures::ReadFile(leftover + "/1/tool/a.so"), "theirs");
  EXPECT_TRUE(fs::exists(zApi::SystemPath(mark))) << "their lock file was removed";
  EXPECT_THAT(r.out, ::testing::HasSubstr("TlZykUtil: keeping '" + Shown(leftover) + "': it is not this user's\n"));
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("removing '" + Shown(leftover))));
}

} // namespace
