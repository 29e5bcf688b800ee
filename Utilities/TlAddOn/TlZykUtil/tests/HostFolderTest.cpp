// Host installation folders: adding by copying, removing by deleting, the folder's package list.
#include <filesystem>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;

namespace {

const std::string kWinManifest = Manifest("1.2.3.4", "WinTool",
                                          {{"win64",
                                            {{"ZykApp", "bin/libW.dll", "bin\\win64\\plugins\\libW.dll", ""},
                                             {"Resource", "res/r.txt", "res\\data\\r.txt", ""},
                                             {"ZykApp", "bin/libM.dll", "missing/libM.dll", ""}}},
                                           {"linux_arm7", {{"ZykApp", "bin/libW.dll", "", ""}}}});

TEST_F(TlZykUtil_Program, HostFolderAddingAndRemoval) {
  const std::string host = HostFolder("host");
  fs::create_directories(host + "/bin/win64/plugins");
  const std::string pkg =
      Package("wintool", kWinManifest, {{"bin/libW.dll", "W"}, {"res/r.txt", "R"}, {"bin/libM.dll", "M"}});

  auto r = RunConfig(Config("Ignored", {host}, {pkg}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "\nTlZykUtil: Processing Archive: " + host +
                       "\n"
                       "TlZykUtil:    - Loaded file for Windows: bin/win64/plugins/libW.dll\n"
                       "TlZykUtil:    - Loaded file for Windows: res/data/r.txt\n"
                       "Directory does not exists (\"" +
                       host + "/missing/libM.dll\"), skipping file.\n");
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/bin/win64/plugins/libW.dll"), "W");
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/res/data/r.txt"), "R");
  EXPECT_FALSE(fs::exists(host + "/missing"));
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/zykPackages.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage>\n  <BeVersion>1.2.3.4</BeVersion>\n"
            "  <Platform>win</Platform>\n  <ZykApp name=\"WinTool\">\n    <File type=\"ZykApp\">\n"
            "      <Source>bin/libW.dll</Source>\n      <Destination>bin\\win64\\plugins\\libW.dll</Destination>\n"
            "    </File>\n    <File type=\"Resource\">\n      <Source>res/r.txt</Source>\n"
            "      <Destination>res\\data\\r.txt</Destination>\n    </File>\n  </ZykApp>\n</ZykAppPackage>\n");
  EXPECT_FALSE(fs::exists(root_ + "/Ignored-host")) << "a host folder is changed in place";

  fs::remove(host + "/bin/win64/plugins/libW.dll");
  r = RunConfig(Config("Ignored", {host}, {}, {"WinTool"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\nTlZykUtil: Processing Archive: " + host +
                       "\n\n\tTlZykUtil: Remove Package: WinTool\nSkipping File: " + host +
                       "/bin/win64/plugins/libW.dll - Not Found\n");
  EXPECT_FALSE(fs::exists(host + "/res/data/r.txt"));
  EXPECT_TRUE(fs::exists(host + "/bin/win64/TlPryx.exe"));
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/zykPackages.xml").find("WinTool"), std::string::npos);

  r = RunConfig(Config("Ignored", {host}, {}, {"WinTool"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Package WinTool not found in archive"), std::string::npos) << r.err;
}

TEST_F(TlZykUtil_Program, HostFolderFailures) {
  const std::string host = HostFolder("host");
  const std::string pkg = Package("p", Manifest("*", "T", {{"win", {{"ZykApp", "a.dll", "", ""}}}}), {{"a.dll", "A"}});
  auto r = RunConfig(Config("X", {host}, {pkg}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Default Destination for Windows Platform is Not Supported"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(host + "/zykPackages.xml"));

  // A host program without version information.
  ZykFixtures::WriteFile(host + "/bin/win64/TlPryx.exe", "MZ no version here");
  r = Inject({"--manifest", root_ + "/uniMani.xml", "--archive", host});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("TlPryx version could not be established"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(root_ + "/uniMani.xml"));
}

} // namespace
