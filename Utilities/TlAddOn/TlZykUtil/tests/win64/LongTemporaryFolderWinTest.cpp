// A temporary folder (TMP, TEMP) longer than the 260 characters most Windows calls stop at: packages
// are unpacked and found there through the long form of their paths, however long a member's path.
// A temporary folder that is not there is said, never replaced by one the user did not choose
// ("\tmp" on the current drive, under Wine the machine's shared /tmp).
#include <gmock/gmock.h>
#include <zApi/zFile.h>
#include <zApi/zFolderList.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "../InjectorFixture.h"

using namespace InjectorTests;
using ::testing::HasSubstr;

namespace {

class TlZykUtil_LongTemporaryFolder : public TlZykUtil_Program {
protected:
  // A folder of exactly `length` characters below the root, made through the long form.
  std::string LongFolder(size_t length) {
    std::string folder = root_ + "/t" + std::to_string(length);
    while (folder.size() + 1 < length) {
      const size_t step = std::min<size_t>(length - folder.size() - 1, 24);
      folder += "/" + std::string(step, 'm');
    }
    EXPECT_EQ(folder.size(), length);
    EXPECT_EQ(zDirectory_Create(folder.c_str()), zOK) << folder;
    return folder;
  }
  ZykFixtures::RunResult RunWithTemporaryFolder(const std::string& folder) {
    const std::string native = Shown(folder);
    auto r = ZykFixtures::Run(app_ + "/" + ZykFixtures::ProgramName("TlZykUtil"),
                              {"--config", "update_config.xml", "--platform", "all"}, work_,
                              {{"TMP", native}, {"TEMP", native}});
    r.out = ZykFixtures::ConsoleLines(std::move(r.out));
    r.err = ZykFixtures::ConsoleLines(std::move(r.err));
    return r;
  }
  // The entries of `folder` (through the platform's listing, which reaches every length).
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<zApi::FolderEntry> entries;
    EXPECT_EQ(zApi::ListFolder(folder, entries), zOK) << folder;
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
  }
};

TEST_F(TlZykUtil_LongTemporaryFolder, PackagesAreUnpackedAndFoundThere) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  // A member of 400 characters, in the test's own temporary folder: the unpacked path passes 500
  // characters, near the 512 a Source path may have with its package folder.
  std::string deep = "lib";
  while (deep.size() < 370) deep += "/Verzeichnis-" + std::to_string(deep.size());
  deep += "/" + std::string(400 - deep.size() - 12, 'x') + "/libLong.so";
  ASSERT_EQ(deep.size(), 400u);
  const struct {
    size_t temporary; // 0: the fixture's own
    std::string member;
  } cases[] = {{250, "lib/libLong.so"}, {320, "lib/libLong.so"}, {0, deep}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.temporary) + ", a member of " + std::to_string(c.member.size()));
    const std::string package = Package(
        "long", Manifest("*", "Long", {{"linux_arm7", {{"ZykApp", c.member, "/user/libLong.so", ""}}}}),
        {{c.member, "long member"}});
    ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw}, {package}));
    const std::string temporary = c.temporary ? LongFolder(c.temporary) : tmp_;
    const auto r = RunWithTemporaryFolder(temporary);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(root_ + "/fw/Out-14.2.3.dat"), "data/12345-libLong.so"),
              "long member");
    EXPECT_THAT(Names(temporary), ::testing::IsEmpty()); // the unpacking folder went
    zApi::RemoveTree(root_ + "/fw/Out-14.2.3.dat");
  }
}

TEST_F(TlZykUtil_LongTemporaryFolder, OneThatIsNotThereIsSaid) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string package = Package("tool", kMeasureManifest, kMeasureFiles);
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw}, {package}));
  for (const size_t length : {120u, 320u}) {
    SCOPED_TRACE(length);
    const std::string missing = LongFolder(length) + "/missing";
    const auto r = RunWithTemporaryFolder(missing);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Could not create a folder for unpacking: the folder for temporary files (TMP=" +
                                 Shown(missing) + ") cannot be used"));
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("FindFilepath")));
    EXPECT_FALSE(zFile_Exists((root_ + "/fw/Out-14.2.3.dat").c_str()));
  }
}

} // namespace
