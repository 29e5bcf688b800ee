// Runs side by side on one target (two build agents, a script starting several jobs): the second run
// waits for the first, says so, and neither run's work is lost.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <process/PosixProcess.h>
#include <zApi/zLock.h>
#include <zApi/zSystemPath.h>

#include "EditLock.h"
#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;
using ::testing::HasSubstr;

namespace {

class TlZykUtil_SideBySide : public TlZykUtil_Program {
protected:
  struct Started {
    pid_t pid = -1;
    int out = -1; // the run's output, line by line
  };
  // The injector with `args`, started in the work folder (as `user` of the shared group, when given);
  // its errors are dropped.
  Started Start(const std::vector<std::string>& args, uid_t user = 0) {
    const std::string program = app_ + "/TlZykUtil";
    const std::string tmp = "TMPDIR=" + tmp_;
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(out[1], 1);
      ::dup2(null, 2);
      ::close(out[0]);
      if (user != 0 && !ZykTest::BecomeUser(user, ZykTest::kSharedGroup)) _exit(126);
      if (::chdir(work_.c_str()) != 0) _exit(127);
      char* const envp[] = {const_cast<char*>(tmp.c_str()), nullptr};
      ::execve(program.c_str(), argv.data(), envp);
      _exit(127);
    }
    ::close(out[1]);
    return {pid, out[0]};
  }
  // Its exit code, once it has ended; its output is dropped (kept in `output` when given).
  static int Wait(Started& run, std::string* output = nullptr) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(run.out, buffer, sizeof buffer)) > 0;)
      if (output) output->append(buffer, static_cast<size_t>(n));
    ::close(run.out);
    int status = 0;
    if (::waitpid(run.pid, &status, 0) != run.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The injector as `user`, to its end: its exit code and output.
  std::pair<int, std::string> RunAs(uid_t user, const std::vector<std::string>& args) {
    Started run = Start(args, user);
    std::string output;
    const int code = Wait(run, &output);
    return {code, output};
  }
  // Lets the shared group's users reach the installation and the temporary folder.
  void OpenToTheGroup() {
    for (const std::string& folder : {root_, root_ + "/TlAddOn", app_, work_, root_ + "/packages"})
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(tmp_, fs::perms::all | fs::perms::sticky_bit);
  }
  // A folder of the shared group that its users may write (group-writable, its group inherited).
  void SharedFolder(const std::string& folder) {
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, ZykTest::kSharedGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
  }
  // The next line of the run's output that holds `text`; "" when the run ended first.
  static std::string LineWith(int fd, const std::string& text) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.find(text) != std::string::npos) return line;
      line.clear();
    }
    return line.find(text) != std::string::npos ? line : "";
  }
  // The next line of the run's output; "" once it has ended.
  static std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
};

TEST_F(TlZykUtil_SideBySide, ARunWaitsWhileAnotherEditsTheArchiveAndSaysSo) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  ZykFixtures::WriteFile(root_ + "/libA.so", "A");
  zApi::HeldLock other; // the other run
  ASSERT_EQ(other.TryLockFile(root_ + "/fw/.14.2.3.dat.lock"), zOK);
  Started run = Start({"--file", root_ + "/libA.so", "--archive", fw});
  ASSERT_GT(run.pid, 0);
  const std::string line = ReadLine(run.out);
  EXPECT_THAT(line, HasSubstr("waiting for " + Shown(fw) + ": it is being edited by another run (process " +
                              std::to_string(::getpid())));
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(fw), "data/12345-zykapplibA.so"), "<missing>");
  other.Release();
  EXPECT_EQ(Wait(run), 0);
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(fw), "data/12345-zykapplibA.so"), "A");
}

TEST_F(TlZykUtil_SideBySide, RunsStartedTogetherOnOneArchiveKeepEveryLibrary) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::vector<std::string> names{"libA.so", "libB.so", "libC.so", "libD.so"};
  std::vector<Started> runs;
  for (const std::string& name : names) ZykFixtures::WriteFile(root_ + "/" + name, "bytes of " + name);
  for (const std::string& name : names) runs.push_back(Start({"--file", root_ + "/" + name, "--archive", fw}));
  for (Started& run : runs) EXPECT_EQ(Wait(run), 0);
  const ZykFixtures::Entries entries = ZykFixtures::ReadFirmware(fw);
  for (const std::string& name : names)
    EXPECT_EQ(ZykFixtures::EntryData(entries, "data/12345-zykapp" + name), "bytes of " + name);
}

TEST_F(TlZykUtil_SideBySide, RunsStartedTogetherOnOneHostFolderListEveryPackage) {
  const std::string host = HostFolder("host");
  fs::create_directories(zApi::SystemPath(host + "/bin/win64/plugins"));
  const std::vector<std::string> names{"P", "Q", "R"};
  std::vector<Started> runs;
  for (const std::string& name : names) {
    const std::string package =
        Package(name, Manifest("*", name, {{"win", {{"ZykApp", name + ".dll", "bin\\win64\\plugins\\" + name + ".dll", ""}}}}),
                {{name + ".dll", name}});
    ZykFixtures::WriteFile(app_ + "/" + name + ".xml", Config("Out", {host}, {package}));
  }
  for (const std::string& name : names) runs.push_back(Start({"--config", name + ".xml", "--platform", "all"}));
  for (Started& run : runs) EXPECT_EQ(Wait(run), 0);
  const std::string list = ZykFixtures::ReadFile(host + "/zykPackages.xml");
  for (const std::string& name : names) {
    EXPECT_THAT(list, HasSubstr("<ZykApp name=\"" + name + "\">"));
    EXPECT_EQ(ZykFixtures::ReadFile(host + "/bin/win64/plugins/" + name + ".dll"), name);
  }
}

// Past its bound a run gives up, naming the target and the run that holds it. Two names of one target
// (a link, a folder with '/' at its end) share its lock.
TEST_F(TlZykUtil_SideBySide, TheLockFileOfATargetAndGivingUp) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string host = HostFolder("host");
  fs::create_symlink(zApi::SystemPath(fw), zApi::SystemPath(root_ + "/link.dat"));
  struct Case {
    std::string target, lockFile;
  } cases[] = {
      {fw, root_ + "/fw/.14.2.3.dat.lock"},
      {root_ + "/link.dat", root_ + "/fw/.14.2.3.dat.lock"},
      {root_ + "/fw/../fw/14.2.3.dat", root_ + "/fw/.14.2.3.dat.lock"},
      {host, host + "/.zykPackages.xml.lock"},
      {host + "/", host + "/.zykPackages.xml.lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(TlZykUtil::EditLockPath(c.target), c.lockFile);
    zApi::HeldLock other;
    ASSERT_EQ(other.TryLockFile(c.lockFile), zOK);
    try {
      TlZykUtil::EditLock lock(c.target, std::chrono::milliseconds(0));
      ADD_FAILURE() << "taken while another run holds it";
    } catch (const std::exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(Shown(c.target) + " is being edited by another run (" + zApi::LockOwnerText() + ")"));
    }
    other.Release();
    TlZykUtil::EditLock lock(c.target, std::chrono::milliseconds(0));
  }
}

// A config run writes its output archive under that archive's lock: a run editing the output (adding
// a library to it) holds it, and the config run waits for it and says so, instead of losing one run's
// work.
TEST_F(TlZykUtil_SideBySide, ConfigModeWaitsForTheRunThatEditsItsOutput) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string pkg = Package("measure", kMeasureManifest, kMeasureFiles);
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw}, {pkg}));
  const std::string out = root_ + "/fw/Out-14.2.3.dat";
  zApi::HeldLock other; // a run adding a library to the output
  ASSERT_EQ(other.TryLockFile(root_ + "/fw/.Out-14.2.3.dat.lock"), zOK);
  Started run = Start({"--config", "update_config.xml", "--platform", "all"});
  ASSERT_GT(run.pid, 0);
  EXPECT_THAT(LineWith(run.out, "waiting for"),
              HasSubstr("waiting for " + out + ": it is being edited by another run (process " +
                        std::to_string(::getpid())));
  EXPECT_FALSE(fs::exists(out)) << "written while another run edits it";
  other.Release();
  EXPECT_EQ(Wait(run), 0);
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(out), "data/12345-libA.so"), "ARM7 A bytes");
}

// A config run rewriting the output archive and a run adding a library to it, started together: the
// result is one order's outcome or the other's, never the library without the config run's package.
TEST_F(TlZykUtil_SideBySide, AConfigRunAndALibraryRunOnOneOutputKeepAnOrdersOutcome) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string pkg = Package("measure", kMeasureManifest, kMeasureFiles);
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw}, {pkg}));
  ZykFixtures::WriteFile(root_ + "/libZ.so", "Z");
  const std::string out = root_ + "/fw/Out-14.2.3.dat";
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    fs::copy_file(fw, out, fs::copy_options::overwrite_existing);
    Started config = Start({"--config", "update_config.xml", "--platform", "all"});
    Started library = Start({"--file", root_ + "/libZ.so", "--archive", out});
    EXPECT_EQ(Wait(config), 0);
    EXPECT_EQ(Wait(library), 0);
    const ZykFixtures::Entries entries = ZykFixtures::ReadFirmware(out);
    EXPECT_EQ(ZykFixtures::EntryData(entries, "data/12345-libA.so"), "ARM7 A bytes") << "the config run's package lost";
  }
}

// Users of one group take turns on a firmware archive and a host folder in a group-writable shared
// folder: the lock file the first user's run leaves lets the second user's run in.
TEST_F(TlZykUtil_SideBySide, UsersOfOneGroupShareAnArchiveAndAHostFolder) {
  if (!ZykTest::MaySwitchUsers()) GTEST_SKIP() << "only root can run a second user here";
  OpenToTheGroup();
  const std::string shared = root_ + "/shared";
  SharedFolder(shared);
  const std::string fw = shared + "/fw.dat";
  ZykFixtures::WriteFile(fw, ZykFixtures::ReadFile(Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"))));
  ASSERT_EQ(::chown(fw.c_str(), ZykTest::kFirstUser, ZykTest::kSharedGroup), 0);
  ASSERT_EQ(::chmod(fw.c_str(), 0664), 0);
  for (const char* name : {"libA.so", "libB.so"}) {
    ZykFixtures::WriteFile(root_ + "/" + name, name);
    ::chmod((root_ + "/" + name).c_str(), 0644);
  }
  const auto first = RunAs(ZykTest::kFirstUser, {"--file", root_ + "/libA.so", "--archive", fw});
  EXPECT_EQ(first.first, 0) << first.second;
  const auto second = RunAs(ZykTest::kSecondUser, {"--file", root_ + "/libB.so", "--archive", fw});
  EXPECT_EQ(second.first, 0) << second.second;
  const ZykFixtures::Entries entries = ZykFixtures::ReadFirmware(fw);
  EXPECT_EQ(ZykFixtures::EntryData(entries, "data/12345-zykapplibA.so"), "libA.so");
  EXPECT_EQ(ZykFixtures::EntryData(entries, "data/12345-zykapplibB.so"), "libB.so");

  // A host folder of the group: its package list's lock too.
  const std::string host = HostFolder("host");
  fs::rename(host, shared + "/host");
  for (const auto& entry : fs::recursive_directory_iterator(shared + "/host")) {
    ::chown(entry.path().c_str(), ZykTest::kFirstUser, ZykTest::kSharedGroup);
    ::chmod(entry.path().c_str(), entry.is_directory() ? 02775 : 0664);
  }
  SharedFolder(shared + "/host");
  fs::create_directories(shared + "/host/bin/win64/plugins");
  ::chown((shared + "/host/bin/win64/plugins").c_str(), 0, ZykTest::kSharedGroup);
  ::chmod((shared + "/host/bin/win64/plugins").c_str(), 02775);
  const std::vector<std::pair<std::string, uid_t>> users{{"P", ZykTest::kFirstUser}, {"Q", ZykTest::kSecondUser}};
  for (const auto& [name, user] : users) {
    const std::string package =
        Package(name, Manifest("*", name, {{"win", {{"ZykApp", name + ".dll", "bin\\win64\\plugins\\" + name + ".dll", ""}}}}),
                {{name + ".dll", name}});
    ::chmod(package.c_str(), 0644);
    ZykFixtures::WriteFile(app_ + "/" + name + ".xml", Config("Out", {shared + "/host"}, {package}));
    ::chmod((app_ + "/" + name + ".xml").c_str(), 0644);
    const auto run = RunAs(user, {"--config", name + ".xml", "--platform", "all"});
    EXPECT_EQ(run.first, 0) << name << ": " << run.second;
  }
  const std::string list = ZykFixtures::ReadFile(shared + "/host/zykPackages.xml");
  for (const auto& user : users) EXPECT_THAT(list, HasSubstr("<ZykApp name=\"" + user.first + "\">"));
}

// A stock archive that is a link into a folder the user may not write (the output goes beside the
// link): the source is only read and goes without a lock where none can be made; the output is locked.
TEST_F(TlZykUtil_SideBySide, ASourceInAFolderNobodyMayWriteIsReadWithoutItsLock) {
  const std::string readOnly = root_ + "/ro";
  fs::create_directories(readOnly);
  ZykFixtures::WriteFile(readOnly + "/14.2.3-sample.dat",
                         ZykFixtures::ReadFile(Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"))));
  const std::string mine = root_ + "/mine";
  fs::create_directories(mine);
  fs::create_symlink(readOnly + "/14.2.3-sample.dat", mine + "/14.2.3-sample.dat");
  const std::string pkg = Package("measure", kMeasureManifest, kMeasureFiles);
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {mine + "/14.2.3-sample.dat"}, {pkg}));
  ::chmod(readOnly.c_str(), 0555);
  uid_t user = 0;
  if (ZykTest::MaySwitchUsers()) {
    // Root writes anywhere: the run is a user's.
    OpenToTheGroup();
    for (const std::string& folder : {root_ + "/fw", mine, root_ + "/packages"})
      ::chown(folder.c_str(), ZykTest::kFirstUser, ZykTest::kSharedGroup);
    for (const auto& entry : fs::recursive_directory_iterator(root_ + "/packages"))
      ::chmod(entry.path().c_str(), 0644);
    ::chmod((app_ + "/update_config.xml").c_str(), 0644);
    user = ZykTest::kFirstUser;
  } else if (std::ofstream(readOnly + "/probe")) {
    GTEST_SKIP() << "this file system lets this process write into a read-only folder";
  }
  const auto run = RunAs(user, {"--config", "update_config.xml", "--platform", "all"});
  ::chmod(readOnly.c_str(), 0755);
  EXPECT_EQ(run.first, 0) << run.second;
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(mine + "/Out-14.2.3-sample.dat"), "data/12345-libA.so"),
            "ARM7 A bytes");
  EXPECT_TRUE(fs::exists(mine + "/.Out-14.2.3-sample.dat.lock"));
  EXPECT_FALSE(fs::exists(readOnly + "/.14.2.3-sample.dat.lock"));
}

} // namespace
