// Files that are no regular files where the injector reads or writes one: a FIFO is refused at once
// (opening it would wait for a writer for ever), and nothing replaces a FIFO or a device.
#include <filesystem>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;
using ::testing::HasSubstr;

namespace {

using TlZykUtil_SpecialFiles = TlZykUtil_Program;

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

} // namespace
