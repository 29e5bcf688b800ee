// Runs side by side on one target (two build agents, a script starting several jobs): the second run
// waits for the first, says so, and neither run's work is lost.
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zApi/zLock.h>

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
  // The injector with `args`, started in the work folder; its errors are dropped.
  Started Start(const std::vector<std::string>& args) {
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
      if (::chdir(work_.c_str()) != 0) _exit(127);
      char* const envp[] = {const_cast<char*>(tmp.c_str()), nullptr};
      ::execve(program.c_str(), argv.data(), envp);
      _exit(127);
    }
    ::close(out[1]);
    return {pid, out[0]};
  }
  // Its exit code, once it has ended; its output is dropped.
  static int Wait(Started& run) {
    char buffer[4096];
    while (::read(run.out, buffer, sizeof buffer) > 0) {
    }
    ::close(run.out);
    int status = 0;
    if (::waitpid(run.pid, &status, 0) != run.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  fs::create_directories(host + "/bin/win64/plugins");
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
  fs::create_symlink(fw, root_ + "/link.dat");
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

} // namespace
