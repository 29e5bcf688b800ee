// The host program's version as Windows reads it (the version functions), on a program built with a
// known version resource (VersionedProgram.rc: file version 8.1.20.3, product version 9.9.9.9).
#include <HostVersion.h>
#include <ProgramVersion.h>
#include <Tl/Exception.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <zApiTest/TempDriveRoot.h>

namespace {

namespace fs = std::filesystem;
using Version = std::array<uint16_t, 4>;

fs::path Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

TEST(TlZykUtil_ProgramVersion, FileVersionComesFromTheVersionResource) {
  zApiTest::TempDriveRoot root;
  const std::string unversioned = root.Root() + "/plain.exe";
  fs::copy_file(ZYK_PLAIN_PROGRAM, unversioned);
  std::ofstream(root.Root() + "/text.exe") << "MZ but no program";
  struct Case {
    const char* name;
    std::string path;
    std::optional<Version> version;
  } cases[] = {
      {"versioned program", ZYK_VERSIONED_PROGRAM, Version{8, 1, 20, 3}},
      {"program without a version resource", unversioned, std::nullopt},
      {"not a program", root.Root() + "/text.exe", std::nullopt},
      {"missing file", root.Root() + "/missing.exe", std::nullopt},
      {"empty path", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TlZykUtil::ProgramFileVersion(c.path), c.version) << c.name;
}

TEST(TlZykUtil_ProgramVersion, HostFolderWithANonAsciiNameGivesItsProgramsVersion) {
  zApiTest::TempDriveRoot root;
  const std::string folder = root.Root() + "/Messung_\xC3\xBC";
  fs::create_directories(Path(folder + "/bin/win64"));
  fs::copy_file(ZYK_VERSIONED_PROGRAM, Path(folder + "/bin/win64/TlPryx.exe"));
  EXPECT_EQ(TlZykUtil::TlZykUtils_GetHostVersion(folder), "8.1.20.3");
  fs::remove(Path(folder + "/bin/win64/TlPryx.exe"));
  fs::copy_file(ZYK_PLAIN_PROGRAM, Path(folder + "/bin/win64/TlPryx.exe"));
  try {
    TlZykUtil::TlZykUtils_GetHostVersion(folder);
    ADD_FAILURE() << "a program without a version resource has no version";
  } catch (const Tl::Exception& e) {
    EXPECT_EQ(e.Status(), zERROR_NOT_FOUND);
  }
}

} // namespace
