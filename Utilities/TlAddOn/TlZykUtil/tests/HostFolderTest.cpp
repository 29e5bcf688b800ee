// Host installation folders: adding by copying, removing by deleting, the folder's package list.
#include <algorithm>
#include <filesystem>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;

namespace {

// Three win64 files: one to the plugins folder the test makes, one Resource into res\data, and one
// into a folder that never exists. The linux_arm7 entry has no destination and does not show up in
// a host folder's output or list.
const std::string kWinManifest = Manifest("1.2.3.4", "WinTool",
                                          {{"win64",
                                            {{"ZykApp", "bin/libW.dll", "bin\\win64\\plugins\\libW.dll", ""},
                                             {"Resource", "res/r.txt", "res\\data\\r.txt", ""},
                                             {"ZykApp", "bin/libM.dll", "missing/libM.dll", ""}}},
                                           {"linux_arm7", {{"ZykApp", "bin/libW.dll", "", ""}}}});

TEST_F(TlZykUtil_Program, HostFolderAddingAndRemoval) {
  const std::string host = HostFolder("host");
  // Only the plugins folder is made beforehand. The ZykApp file aimed at "missing" is then
  // skipped, while the Resource still gets its res/data folder made.
  fs::create_directories(zApi::SystemPath(host + "/bin/win64/plugins"));
  const std::string pkg =
      Package("wintool", kWinManifest, {{"bin/libW.dll", "W"}, {"res/r.txt", "R"}, {"bin/libM.dll", "M"}});

  auto r = RunConfig(Config("Ignored", {host}, {pkg}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The skipped file counts as no error: its message goes to standard output and the run still
  // exits 0.
  EXPECT_EQ(r.err, "");
  // Every path with the system's separator.
  EXPECT_EQ(r.out, "\nTlZykUtil: Processing Archive: " + Shown(host) +
                       "\nTlZykUtil:    - Loaded file for Windows: " + Shown("bin/win64/plugins/libW.dll") +
                       "\nTlZykUtil:    - Loaded file for Windows: " + Shown("res/data/r.txt") +
                       "\nDirectory does not exists (\"" + Shown(host + "/missing/libM.dll") + "\"), skipping file.\n");
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/bin/win64/plugins/libW.dll"), "W");
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/res/data/r.txt"), "R");
  EXPECT_FALSE(fs::exists(zApi::SystemPath(host + "/missing")));
  // The list records the platform as "win" and only the two files that were copied, with their
  // destinations written as the manifest gave them.
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/zykPackages.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage>\n  <BeVersion>1.2.3.4</BeVersion>\n"
            "  <Platform>win</Platform>\n  <ZykApp name=\"WinTool\">\n    <File type=\"ZykApp\">\n"
            "      <Source>bin/libW.dll</Source>\n      <Destination>bin\\win64\\plugins\\libW.dll</Destination>\n"
            "    </File>\n    <File type=\"Resource\">\n      <Source>res/r.txt</Source>\n"
            "      <Destination>res\\data\\r.txt</Destination>\n    </File>\n  </ZykApp>\n</ZykAppPackage>\n");
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/Ignored-host"))) << "a host folder is changed in place";

  // With one of the package's files already gone, the removal must still succeed, reporting that
  // file as not found.
  fs::remove(zApi::SystemPath(host + "/bin/win64/plugins/libW.dll"));
  // Neither stock nor load: the run only removes WinTool from the host folder.
  r = RunConfig(Config("Ignored", {host}, {}, {"WinTool"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\nTlZykUtil: Processing Archive: " + Shown(host) +
                       "\n\n\tTlZykUtil: Remove Package: WinTool\nSkipping File: " +
                       Shown(host + "/bin/win64/plugins/libW.dll") + " - Not Found\n");
  EXPECT_FALSE(fs::exists(zApi::SystemPath(host + "/res/data/r.txt")));
  // Only the files recorded for the package are deleted; the host program beside them stays.
  EXPECT_TRUE(fs::exists(zApi::SystemPath(host + "/bin/win64/TlPryx.exe")));
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/zykPackages.xml").find("WinTool"), std::string::npos);

  // The second removal fails because the package list no longer names WinTool.
  r = RunConfig(Config("Ignored", {host}, {}, {"WinTool"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Package WinTool not found in archive"), std::string::npos) << r.err;
}

TEST_F(TlZykUtil_Program, HostFolderFailures) {
  const std::string host = HostFolder("host");
  // A win file with an empty destination cannot go into a host folder, and the package is refused
  // before any package list is written.
  const std::string pkg = Package("p", Manifest("*", "T", {{"win", {{"ZykApp", "a.dll", "", ""}}}}), {{"a.dll", "A"}});
  auto r = RunConfig(Config("X", {host}, {pkg}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Default Destination for Windows Platform is Not Supported"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(zApi::SystemPath(host + "/zykPackages.xml")));

  // A host program without version information.
  ZykFixtures::WriteFile(host + "/bin/win64/TlPryx.exe", "MZ no version here");
  // The manifest and archive options stand in for a configuration, and the host program's missing
  // version fails the run before the file named by --manifest is made.
  r = Inject({"--manifest", root_ + "/uniMani.xml", "--archive", host});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("TlPryx version could not be established"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/uniMani.xml")));

  // Failures to change the folder give the system's reason.
  const std::string other = HostFolder("other");
  fs::create_directories(zApi::SystemPath(other + "/bin/win64/plugins"));
  // r.txt's destination runs through TlPryx.exe as if it were a folder, so making its parent fails
  // with the system's reason.
  const std::string dll = Package(
      "q", Manifest("*", "Q", {{"win", {{"ZykApp", "q.dll", "bin\\win64\\plugins\\q.dll", ""},
                                        {"Resource", "r.txt", "bin\\win64\\TlPryx.exe\\res\\r.txt", ""}}}}),
      {{"q.dll", "Q"}, {"r.txt", "R"}});
  r = RunConfig(Config("X", {other}, {dll}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot create folder " + Shown(other + "/bin/win64/TlPryx.exe/res") + ": File exists"), std::string::npos)
      << r.err;
  ZykFixtures::WriteFile(other + "/zykPackages.xml",
                         "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
                         "<ZykApp name=\"Q\"><File type=\"ZykApp\"><Source>q.dll</Source>"
                         "<Destination>bin\\win64\\plugins\\q.dll</Destination></File></ZykApp></ZykAppPackage>");
  fs::remove(zApi::SystemPath(other + "/bin/win64/plugins/q.dll"));
  ZykFixtures::WriteFile(other + "/bin/win64/plugins/q.dll/inside", "a folder where the file was");
  r = RunConfig(Config("X", {other}, {}, {"Q"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot delete " + Shown(other + "/bin/win64/plugins/q.dll") + ": Is a directory"), std::string::npos)
      << r.err;
}

// A host folder of more than 256 bytes (letters outside ASCII) or 260 characters takes a package whole
// and gives it back, as far as the system takes its paths (on Windows in the long form). A path the
// system does not take refuses the package before any file goes in, naming the path and the limit.
TEST_F(TlZykUtil_Program, LongHostFolders) {
  // 80 characters but 240 bytes, so with the root and bin/win64 in front the paths pass 256 bytes
  // while staying short in characters.
  std::string cjk = root_ + "/r/";
  for (int i = 0; i < 40; ++i) cjk += "\u6e2c\u5b9a"; // 240 bytes in one name
  // Names of 35 characters are added until fewer than 40 remain to 281, and a last name of 'z's
  // brings the folder to exactly 281 characters, each name well under 255.
  std::string ascii = root_ + "/long";
  while (ascii.size() + 40 < 281) ascii += "/Messreihe-0123456789-abcdefghijklmn";
  ascii += "/" + std::string(281 - ascii.size() - 1, 'z');
  const std::string manifest = Manifest("*", "Long",
                                        {{"win",
                                          {{"ZykApp", "zykfirst.dll", "bin\\win64\\zykfirst.dll", ""},
                                           {"Resource", "zykres.txt", "res\\zykres.txt", ""}}}});
  // Both folders go through the same add and remove, one long in bytes and one long in characters.
  for (const std::string& host : {cjk, ascii}) {
    SCOPED_TRACE(host);
    // Unlike HostFolder, this writes the host program at the long path, which makes its folders
    // too.
    ZykFixtures::WriteHostProgram(host + "/bin/win64/TlPryx.exe");
    const std::string pkg = Package("long", manifest, {{"zykfirst.dll", "first"}, {"zykres.txt", "resource"}});
    auto r = RunConfig(Config("X", {host}, {pkg}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ZykFixtures::ReadFile(host + "/bin/win64/zykfirst.dll"), "first");
    EXPECT_EQ(ZykFixtures::ReadFile(host + "/res/zykres.txt"), "resource");
    const std::string list = ZykFixtures::ReadFile(host + "/zykPackages.xml");
    EXPECT_NE(list.find("<ZykApp name=\"Long\">"), std::string::npos) << list;
    // A finished add leaves no "PendingFile" entry in the list.
    EXPECT_EQ(list.find("PendingFile"), std::string::npos) << list;

    // Removal walks the same long paths back and deletes only the package's files.
    r = RunConfig(Config("X", {host}, {}, {"Long"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(ZykFixtures::Exists(host + "/bin/win64/zykfirst.dll"));
    EXPECT_FALSE(ZykFixtures::Exists(host + "/res/zykres.txt"));
    EXPECT_TRUE(ZykFixtures::Exists(host + "/bin/win64/TlPryx.exe"));
  }

  // A name longer than any file system takes, after a file that would go first.
  const std::string name = std::string(300, 'n') + ".txt";
  // zykfirst.dll would be copied first, so its absence afterwards shows the refusal came before
  // any copy.
  const std::string tooLong = Manifest("*", "TooLong",
                                       {{"win",
                                         {{"ZykApp", "zykfirst.dll", "bin\\win64\\zykfirst.dll", ""},
                                          {"Resource", "zykres.txt", "res\\" + name, ""}}}});
  // The cjk folder still holds its host program and list from the loop above.
  const auto r = RunConfig(Config("X", {cjk}, {Package("toolong", tooLong, {{"zykfirst.dll", "first"}, {"zykres.txt", "r"}})}));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.err.find("Destination refused, a name longer than the 255 "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(Shown(cjk + "/res/" + name)), std::string::npos) << r.err;
  EXPECT_FALSE(ZykFixtures::Exists(cjk + "/bin/win64/zykfirst.dll"));
  // The refused package is not recorded either.
  EXPECT_EQ(ZykFixtures::ReadFile(cjk + "/zykPackages.xml").find("TooLong"), std::string::npos);
}

// A copy that fails half way (here the second file outgrows the file size limit, as on a full disk)
// leaves what went in recorded as the package's: the same run, retried, succeeds. The message gives
// the system's reason.
TEST_F(TlZykUtil_Program, AHostFolderRunStoppedHalfWayCanBeRetried) {
  // The limit is set by a POSIX shell, so systems without one skip the test.
  if (!ZykFixtures::kHasPosixShell)
    GTEST_SKIP() << "no shell here sets a limit on the size of a process's files (ulimit), so no write can be "
                    "made to fail half way";
  const std::string host = HostFolder("host");
  fs::create_directories(zApi::SystemPath(host + "/bin/win64/plugins"));
  // A package given as a folder holding zyk_manifest.xml and its files, not as a tar.
  const std::string package = root_ + "/unpacked";
  ZykFixtures::WriteFile(package + "/zyk_manifest.xml",
                         Manifest("*", "ZykAppWin",
                                  {{"win",
                                    {{"ZykApp", "small.dll", "bin\\win64\\plugins\\small.dll", ""},
                                     {"ZykApp", "big.dll", "bin\\win64\\plugins\\big.dll", ""}}}}));
  ZykFixtures::WriteFile(package + "/small.dll", "small");
  // 256 KiB, far past the 16 KiB limit, while small.dll and the package list stay under it.
  ZykFixtures::WriteFile(package + "/big.dll", std::string(256 * 1024, 'B'));
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("X", {host}, {package}));
  // 16 blocks of the shell's ulimit: kilobytes, far below the big file and above everything else.
  auto r = ZykFixtures::Run("/bin/sh",
                            {"-c", "ulimit -f 16 && trap '' XFSZ && exec \"$0\" \"$@\"", app_ + "/TlZykUtil",
                             "--config", "update_config.xml", "--platform", "all"},
                            work_, {{"TMPDIR", tmp_}});
  // With SIGXFSZ ignored by the trap, the oversized write fails instead of killing the program, so
  // the run ends with exit status 1.
  ASSERT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("big.dll: File too large"), std::string::npos) << r.err;
  // The first file stays copied; the second leaves nothing under its own name.
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/bin/win64/plugins/small.dll"), "small");
  EXPECT_FALSE(fs::exists(zApi::SystemPath(host + "/bin/win64/plugins/big.dll")));

  // The same configuration without the limit finishes the copy over what the failed run left.
  r = RunConfig(Config("X", {host}, {package}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ZykFixtures::ReadFile(host + "/bin/win64/plugins/big.dll").size(), 256u * 1024);
  const std::string list = ZykFixtures::ReadFile(host + "/zykPackages.xml");
  EXPECT_NE(list.find("<Destination>bin\\win64\\plugins\\big.dll</Destination>"), std::string::npos) << list;
  EXPECT_EQ(list.find("PendingFile"), std::string::npos) << list;
  // Only the two dlls remain in the folder, so no temporary from the failed write is left beside
  // them.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(zApi::SystemPath(host + "/bin/win64/plugins")))
    names.push_back(zApi::PathText(e.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.dll", "small.dll"}));
}

} // namespace
