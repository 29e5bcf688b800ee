// Files that are no regular files where the injector reads or writes one: a FIFO is refused at once
// (opening it would wait for a writer for ever), and nothing replaces a FIFO or a device.
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;
using ::testing::HasSubstr;

namespace {

using TlZykUtil_SpecialFiles = TlZykUtil_Program;

// A writer for a FIFO: a program that opened it reads a few bytes that are no package and ends, rather
// than waiting for ever, so that a run that opens it fails on what it says instead of hanging.
class FifoWriter {
public:
  explicit FifoWriter(std::string path)
      : path_(std::move(path)), thread_([this] {
          const int fd = ::open(path_.c_str(), O_WRONLY); // waits for a reader
          if (fd < 0) return;
          const std::string junk(1024, 'x');
          if (::write(fd, junk.data(), junk.size()) < 0) {
          }
          ::close(fd);
        }) {}
  ~FifoWriter() {
    // Nobody opened it: a reader of our own lets the writer's open return.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    thread_.join();
    if (fd >= 0) ::close(fd);
  }

private:
  std::string path_;
  std::thread thread_;
};

// The names in `folder` that are lock files.
std::vector<std::string> LockFilesIn(const std::string& folder) {
  std::vector<std::string> locks;
  for (const auto& entry : fs::directory_iterator(zApi::SystemPath(folder)))
    if (IsLockFile(zApi::PathText(entry.path().filename()))) locks.push_back(zApi::PathText(entry.path().filename()));
  return locks;
}

TEST_F(TlZykUtil_SpecialFiles, AFifoIsRefusedWithoutWaiting) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string fifo = root_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ZykFixtures::WriteFile(root_ + "/libA.so", "A");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"archive of a library", {"--file", root_ + "/libA.so", "--archive", fifo}, fifo + ": not a regular file"},
      {"library", {"--file", fifo, "--archive", fw}, "cannot read " + Shown(fifo) + ": not a regular file"},
      {"archive of a manifest", {"--manifest", root_ + "/m.xml", "--archive", fifo}, fifo + ": not a regular file"},
  };
  // Refused as what it is, not as a failure without a cause ("failed with status 0").
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Inject(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("status 0 ")));
  }
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fifo}, {}));
  const auto r = Inject({"--config", "update_config.xml", "--platform", "all"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr(fifo + ": not a regular file"));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("status 0 ")));
  EXPECT_TRUE(fs::is_fifo(zApi::SystemPath(fifo)));
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(fw), "data/12345-zykapplibA.so"), "<missing>");
}

TEST_F(TlZykUtil_SpecialFiles, AManifestIsNotWrittenOverAFifo) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string fifo = root_ + "/manifest.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto r = Inject({"--manifest", fifo, "--archive", fw});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("cannot write " + Shown(fifo) + ": not a regular file"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Manifest saved")));
  EXPECT_TRUE(fs::is_fifo(zApi::SystemPath(fifo)));
}

// A FIFO named like a package: refused before the unpacker starts (it would wait for a writer for
// ever, and the injector and the manager with it), before any folder for unpacking is made.
TEST_F(TlZykUtil_SpecialFiles, AFifoPackageIsRefusedBeforeAnythingStarts) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string fifo = root_ + "/packages/tool.tar";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ZykFixtures::RunResult r;
  {
    const FifoWriter writer(fifo);
    r = RunConfig(Config("Out", {fw}, {fifo}));
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr(Shown(fifo) + ": not a regular file"));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("Failed to untar")));
  EXPECT_TRUE(TempLeftovers().empty());
  EXPECT_TRUE(LockFilesIn(root_ + "/fw").empty());
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Out-14.2.3.dat")));
}

// A device or a FIFO as an archive, a stock package or an output is judged before any lock file is
// made beside it (in /dev: ".zero.lock" with the device's mode; as another user "Permission denied"
// on the lock instead of what the file is).
TEST_F(TlZykUtil_SpecialFiles, NoLockFileIsMadeBesideADeviceOrAFifo) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  fs::create_directories(zApi::SystemPath(root_ + "/odd"));
  const std::string fifo = root_ + "/odd/fifo.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string output = root_ + "/fw/Out-14.2.3.dat";
  ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
  const std::string device = root_ + "/odd/zero.dat";
  fs::create_symlink("/dev/zero", zApi::SystemPath(device));
  ZykFixtures::WriteFile(root_ + "/libA.so", "A");
  const bool deviceLockBefore = fs::exists("/dev/.zero.lock");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string config; // written as the configuration when not empty
    std::string refused;
  } cases[] = {
      {"a FIFO as the archive of a library", {"--file", root_ + "/libA.so", "--archive", fifo}, "", fifo},
      {"a device as the archive of a library", {"--file", root_ + "/libA.so", "--archive", device}, "", device},
      {"a FIFO as a stock package", {}, Config("Demo", {fifo}, {}), fifo},
      {"a device as a stock package", {}, Config("Demo", {device}, {}), device},
      {"a FIFO as the output of a stock package", {}, Config("Out", {fw}, {}), output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZykFixtures::RunResult r;
    {
      const FifoWriter writer(fifo);
      r = c.config.empty() ? Inject(c.args) : RunConfig(c.config);
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(Shown(c.refused) + ": not a regular file"));
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("Permission denied")));
    EXPECT_THAT(LockFilesIn(root_ + "/odd"), ::testing::IsEmpty());
    EXPECT_THAT(LockFilesIn(root_ + "/fw"), ::testing::IsEmpty());
    if (!deviceLockBefore) {
      EXPECT_FALSE(fs::exists("/dev/.zero.lock"));
      fs::remove("/dev/.zero.lock"); // what a failing run left in /dev
    }
  }
  EXPECT_TRUE(fs::is_fifo(zApi::SystemPath(fifo)));
  EXPECT_TRUE(fs::is_fifo(zApi::SystemPath(output)));
}

// A host folder whose package list is a FIFO: the path and what it is, not a bare status.
TEST_F(TlZykUtil_SpecialFiles, AHostFoldersPackageListThatIsAFifoIsNamed) {
  const std::string host = HostFolder("host");
  const std::string list = host + "/zykPackages.xml";
  ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
  for (const bool configMode : {false, true}) {
    SCOPED_TRACE(configMode ? "configuration" : "manifest");
    ZykFixtures::RunResult r;
    {
      const FifoWriter writer(list);
      r = configMode ? RunConfig(Config("Out", {host}, {})) : Inject({"--manifest", root_ + "/m.xml", "--archive", host});
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(Shown(list) + ": not a regular file"));
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("status 0 ")));
  }
  EXPECT_TRUE(fs::is_fifo(zApi::SystemPath(list)));
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/m.xml")));
}

} // namespace
