// What the manager reads or writes that is no regular file: a FIFO chosen as a package is refused
// before it is opened (the open would wait for a writer for ever, the dialog with it), and settings
// kept behind a link to a device or a FIFO make no lock file beside it.
#include <ZykFixtures.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zApi/zSystemPath.h>
#include <process/PosixProcess.h>

#include "Settings.h"
#include "TarReader.h"

namespace {

namespace fs = std::filesystem;

// A writer for a FIFO, so that a reader that opened it reads bytes that are no package rather than
// waiting for ever.
class FifoWriter {
public:
  explicit FifoWriter(std::string path)
      : path_(std::move(path)), thread_([this] {
          const int fd = ::open(path_.c_str(), O_WRONLY);
          if (fd < 0) return;
          const std::string junk(1024, 'x');
          if (::write(fd, junk.data(), junk.size()) < 0) {
          }
          ::close(fd);
        }) {}
  ~FifoWriter() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK); // lets the writer's open return
    thread_.join();
    if (fd >= 0) ::close(fd);
  }

private:
  std::string path_;
  std::thread thread_;
};

class TlAddOn_OddFiles : public ::testing::Test {
protected:
  void SetUp() override { folder_ = ZykFixtures::MakeTempFolder("tladdon-odd"); }
  void TearDown() override { fs::remove_all(zApi::SystemPath(folder_)); }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(zApi::SystemPath(folder)))
      names.push_back(zApi::PathText(entry.path().filename()));
    return names;
  }
  std::string folder_;
};

TEST_F(TlAddOn_OddFiles, AFifoAsAPackageIsRefusedUnopened) {
  const std::string fifo = folder_ + "/tool.tar";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TlAddOn::TarReader reader;
  {
    const FifoWriter writer(fifo);
    reader.Open(fifo);
    EXPECT_TRUE(reader.NextEntry().end);
  }
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Refusal(), "not a regular file");
}

TEST_F(TlAddOn_OddFiles, SettingsBehindALinkToADeviceOrAFifoMakeNoLockBesideIt) {
  fs::create_directories(zApi::SystemPath(folder_ + "/odd"));
  const std::string fifo = folder_ + "/odd/settings.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const bool deviceLockBefore = fs::exists("/dev/.null.lock");
  for (const std::string& target : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    const std::string path = folder_ + "/Default.ini";
    fs::remove(zApi::SystemPath(path));
    fs::create_symlink(zApi::SystemPath(target), zApi::SystemPath(path));
    {
      const FifoWriter writer(fifo);
      EXPECT_FALSE(TlAddOn::Settings(path).Write("Tar_Path", "/p/"));
    }
    EXPECT_EQ(Names(folder_ + "/odd"), std::vector<std::string>{"settings.fifo"});
    EXPECT_EQ(Names(folder_).size(), 2u); // the link and the folder
    if (!deviceLockBefore) {
      EXPECT_FALSE(fs::exists("/dev/.null.lock"));
      fs::remove("/dev/.null.lock"); // what a failing save left in /dev
    }
  }
  EXPECT_TRUE(fs::is_fifo(zApi::SystemPath(fifo)));
}

// A temporary of an earlier release named for the settings file, whose process is gone, but placed by
// another user in a folder both may write: not this manager's to remove.
TEST_F(TlAddOn_OddFiles, AnotherUsersTemporaryBesideTheSettingsIsKept) {
  if (!ZykTest::MaySwitchUsers()) GTEST_SKIP() << "needs a second user";
  const std::string path = folder_ + "/Default.ini";
  ZykFixtures::WriteFile(path, "[Main]\nTar_Path=/p/\n");
  const std::string theirs = folder_ + "/.Default.ini.partial-" + std::to_string(ZykTest::GonePid()) + "-1";
  ZykFixtures::WriteFile(theirs, "theirs");
  ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_TRUE(TlAddOn::Settings(path).Write("FirmwarePath", "/f/"));
  EXPECT_EQ(ZykFixtures::ReadFile(theirs), "theirs");
}

} // namespace
