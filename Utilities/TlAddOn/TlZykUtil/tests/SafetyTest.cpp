// Malicious packages and package lists: each is refused and nothing is written outside its folder.
#include <algorithm>
#include <filesystem>
#include <map>

#include <PathSafety.h>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;
using TlZykUtil::WithSlashes;
using ZykFixtures::TarMember;

namespace {

// Fixture for runs that must fail. It adds a firmware file, a host folder, and three things
// outside both: secret.txt, victim.txt and the folder outside. Each case checks that these stay
// untouched.
class TlZykUtil_Safety : public TlZykUtil_Program {
protected:
  void SetUp() override {
    // The base setup runs first because every path below is built from root_, a member of the base
    // fixture.
    TlZykUtil_Program::SetUp();
    // Output names come from this file's name. A run named Out writes fw/Out-14.2.3.dat, and a
    // later run named Two on that output writes fw/Two-Out-14.2.3.dat.
    fw_ = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
    // Host-folder cases treat this folder as a Windows install; the cases read
    // bin/win64/TlPryx.exe inside it as the host program.
    host_ = HostFolder("host");
    // secret.txt is the file that hostile Sources try to read from outside the package, and
    // victim.txt is the one that hostile Destinations try to overwrite. The content of victim.txt
    // is checked after every case.
    ZykFixtures::WriteFile(root_ + "/secret.txt", "secret");
    ZykFixtures::WriteFile(root_ + "/victim.txt", "victim");
    // outside is the folder that the symbolic-link cases point into, so a write that follows a
    // link would land here.
    fs::create_directories(zApi::SystemPath(root_ + "/outside"));
  }
  // Every file under root, so that a stray write shows.
  std::vector<std::string> Tree() const {
    // Only paths are collected, not contents, so a changed file shows only through the separate
    // content checks.
    std::vector<std::string> files;
    // recursive_directory_iterator does not follow directory symlinks by default, so files behind
    // a link into outside are listed once, under outside.
    for (const auto& e : fs::recursive_directory_iterator(zApi::SystemPath(root_))) {
      // The path is made relative to root so that its first component can be tested.
      const fs::path inside = e.path().lexically_relative(zApi::SystemPath(root_));
      // Entries under the top-level packages folder and lock files are left out; every other file
      // counts, so a stray write anywhere under root changes the list.
      if ((inside.empty() || *inside.begin() != "packages") && !IsLockFile(zApi::PathText(e.path().filename())))
        files.push_back(zApi::PathText(e.path()));
    }
    // The walk order is unspecified, so the list is sorted to let two snapshots compare equal.
    std::sort(files.begin(), files.end());
    return files;
  }
  // Set once per test in SetUp: the firmware file the archive cases target and the host folder the
  // Windows cases target.
  std::string fw_, host_;
};

// Each case must end with exit code 1, the expected text on stderr, an unchanged file tree,
// victim.txt intact and no temporary files left.
TEST_F(TlZykUtil_Safety, EachUnsafePackageIsRefused) {
  // Cases with no tar members use this unpacked folder as the package. Each run's manifest is
  // written into it and removed again afterwards.
  const std::string folderPackage = root_ + "/unpacked";
  ZykFixtures::WriteFile(folderPackage + "/lib.so", "L");
  // Builds a manifest for package Bad with one ZykApp file on the given platform. Only the source
  // and destination vary, so each case shows just the part under attack.
  auto manifest = [](const std::string& platform, const std::string& source, const std::string& destination) {
    return Manifest("*", "Bad", {{platform, {{"ZykApp", source, destination, ""}}}});
  };
  // The link is made without throwing. Where links need a privilege and none is held, the error is
  // kept and the link case is skipped in the loop.
  std::error_code linkError;
  fs::create_directory_symlink(zApi::SystemPath(root_ + "/outside"), zApi::SystemPath(host_ + "/linkdir"), linkError);
  // Only where links need no privilege must making the link succeed.
  if (!ZykFixtures::kLinksNeedPrivilege) {
    ASSERT_FALSE(linkError) << linkError.message();
  }
  // A package list with three hostile records: Tampered escapes the folder with "..", Greedy
  // claims the host program, and Shadow claims the package list itself. Cases that name them in
  // remove test removal against this list.
  ZykFixtures::WriteFile(host_ + "/zykPackages.xml",
                         "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
                         "<ZykApp name=\"Tampered\"><File type=\"ZykApp\"><Source>v.txt</Source>"
                         "<Destination>..\\victim.txt</Destination></File></ZykApp>"
                         "<ZykApp name=\"Greedy\"><File type=\"ZykApp\"><Source>g.dll</Source>"
                         "<Destination>bin\\win64\\TlPryx.exe</Destination></File></ZykApp>"
                         "<ZykApp name=\"Shadow\"><File type=\"Resource\"><Source>v.txt</Source>"
                         "<Destination>zykPackages.xml</Destination></File></ZykApp></ZykAppPackage>");

  // Each case pairs a target (firmware file or host folder) with a package and the names of
  // packages to remove. Its text is a substring that stderr must hold.
  struct Case {
    const char* name;
    std::string target;
    std::vector<TarMember> members; // a ".tar" package with these members; none: the folder package
    std::string manifest;
    // Package names removed in the same run, which makes the run judge the records of those names
    // in the host folder's package list.
    std::vector<std::string> remove;
    std::string text;
  } cases[] = {
      {"Source ..",
       fw_,
       {},
       manifest("linux_arm7", "../secret.txt", ""),
       {},
       "Source is not a file inside the package"},
      {"Source absolute", fw_, {}, manifest("linux_arm7", root_ + "/secret.txt", ""), {}, "Source is not a file"},
      {"Source a link out",
       fw_,
       {{"lib.so", root_ + "/secret.txt", TarMember::Symlink}},
       manifest("linux_arm7", "lib.so", ""),
       {},
       "lib.so: a symbolic link refused"},
      {"Source a folder",
       fw_,
       {{"lib.so", "", TarMember::Directory}},
       manifest("linux_arm7", "lib.so", ""),
       {},
       "Source is not a file"},
      {"member ../evil",
       fw_,
       {{"../evil", "evil"}, {"lib.so", "L"}},
       manifest("linux_arm7", "lib.so", ""),
       {},
       "TlZykUtil_Untar_ZykApp"},
      {"member through a link",
       fw_,
       {{"out", root_ + "/outside", TarMember::Symlink}, {"out/evil", "evil"}, {"lib.so", "L"}},
       manifest("linux_arm7", "lib.so", ""),
       {},
       "TlZykUtil_Untar_ZykApp"},
      {"archive Destination with ..",
       fw_,
       {{"lib.so", "L"}},
       manifest("linux_arm7", "lib.so", "/user/../boot/kernel"),
       {},
       "Destination is not an absolute path"},
      {"archive Destination relative",
       fw_,
       {{"lib.so", "L"}},
       manifest("linux_arm7", "lib.so", "user/lib.so"),
       {},
       "Destination is not an absolute path"},
      {"archive Destination with an empty name",
       fw_,
       {{"lib.so", "L"}},
       manifest("linux_arm7", "lib.so", "/user//lib.so"),
       {},
       "Destination is not an absolute path"},
      {"Destination ..",
       host_,
       {{"lib.so", "L"}},
       manifest("win", "lib.so", "..\\victim.txt"),
       {},
       "Destination outside the host folder"},
      {"Destination absolute",
       host_,
       {{"lib.so", "L"}},
       manifest("win", "lib.so", root_ + "/victim.txt"),
       {},
       "Destination outside the host folder"},
      {"Destination through a link",
       host_,
       {{"lib.so", "L"}},
       manifest("win", "lib.so", "linkdir/lib.so"),
       {},
       "Destination outside the host folder"},
      {"Resource folder outside",
       host_,
       {{"lib.so", "L"}},
       Manifest("*", "Bad", {{"win", {{"Resource", "lib.so", "../outside/new/lib.so", ""}}}}),
       {},
       "Destination outside the host folder"},
      {"member a device",
       fw_,
       {{"lib/CON", "evil"}, {"lib.so", "L"}},
       manifest("linux_arm7", "lib.so", ""),
       {},
       "lib/CON: a device name of Windows refused"},
      {"member a stream",
       fw_,
       {{"lib.so", "L"}, {"lib.so:zykevil", "evil"}},
       manifest("linux_arm7", "lib.so", ""),
       {},
       "lib.so:zykevil: a ':' in a name"},
      {"member a name Windows shortens",
       fw_,
       {{"zyk_manifest.xml.", "evil"}, {"lib.so", "L"}},
       manifest("linux_arm7", "lib.so", ""),
       {},
       "zyk_manifest.xml.: a name ending in a dot or a space refused"},
      {"Source a stream", fw_, {}, manifest("linux_arm7", "lib.so::$DATA", ""), {}, "Source refused, a ':' in a name"},
      {"Destination a device", host_, {{"lib.so", "L"}}, manifest("win", "lib.so", "bin/NUL"), {},
       "Destination refused, a device name of Windows: bin/NUL"},
      {"Destination .. with a space",
       host_,
       {{"lib.so", "L"}},
       Manifest("*", "Bad", {{"win", {{"Resource", "lib.so", ".. /.. /canary/lib.so", ""}}}}),
       {},
       "Destination refused, a name ending in a dot or a space"},
      {"tampered package list",
       host_,
       {{"lib.so", "L"}},
       manifest("none", "lib.so", ""),
       {"Tampered"},
       "Destination outside the host folder"},
      {"removal of the host program",
       host_,
       {{"lib.so", "L"}},
       manifest("none", "lib.so", ""),
       {"Greedy"},
       "Package Greedy may not delete bin/win64/TlPryx.exe: it is the host program"},
      {"removal of the package list",
       host_,
       {{"lib.so", "L"}},
       manifest("none", "lib.so", ""),
       {"Shadow"},
       "Package Shadow may not delete zykPackages.xml: it is the host folder's package list"},
      {"members differing in letter case",
       fw_,
       {{"lib/zyk.so", "first"}, {"lib/ZYK.SO", "second"}},
       manifest("linux_arm7", "lib/zyk.so", ""),
       {},
       "lib/ZYK.SO: the archive holds this name twice, also as lib/zyk.so"},
      {"Destinations differing in letter case",
       host_,
       {{"a.dll", "first"}, {"b.dll", "second"}},
       Manifest("*", "Bad", {{"win", {{"ZykApp", "a.dll", "bin/win64/zyk.dll", ""}, {"ZykApp", "b.dll", "bin\\win64\\ZYK.DLL", ""}}}}),
       {},
       "Package Bad lists bin/win64/zyk.dll and bin/win64/ZYK.DLL: one file where letter case is not told apart"},
      {"folders differing in letter case",
       host_,
       {{"lib/x.dll", "first"}, {"LIB/x.dll", "second"}},
       manifest("win", "lib/x.dll", "bin/win64/x.dll"),
       {},
       "LIB/x.dll: the archive holds this name twice, also as lib"},
  };
  // This file is in place before the loop, so the first snapshot already holds it.
  ZykFixtures::WriteFile(app_ + "/update_config.xml", "");
  for (const Case& c : cases) {
    // SCOPED_TRACE puts the case's name on every failure inside the loop.
    SCOPED_TRACE(c.name);
    // Windows makes symbolic links only with a privilege: without one, that case is left out there.
    if (linkError && std::string(c.name) == "Destination through a link") continue;
    // The snapshot is taken before the manifest of a folder package is written, so that file must
    // be gone again before the comparison.
    const auto before = Tree();
    // With no members, the folder package is used and the case's manifest is written into it.
    // Otherwise a tar package is built from the manifest and the members.
    std::string package = folderPackage;
    if (c.members.empty())
      ZykFixtures::WriteFile(folderPackage + "/zyk_manifest.xml", c.manifest);
    else
      package = Package("bad", c.manifest, c.members);
    // The run gets the target, the single package and the packages to remove, all under the output
    // name Out.
    const auto r = RunConfig(Config("Out", {c.target}, {package}, c.remove));
    // On a refusal stdout is printed, since stderr is checked on its own just below.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    // Removing the manifest returns the folder package to just lib.so, which is what the snapshot
    // saw.
    if (c.members.empty()) fs::remove(zApi::SystemPath(folderPackage + "/zyk_manifest.xml"));
    // An unchanged tree shows that no file was created or deleted anywhere under root outside the
    // packages folder.
    EXPECT_EQ(Tree(), before);
    // Tree compares names only, so an overwrite of victim.txt is caught by its content.
    EXPECT_EQ(ZykFixtures::ReadFile(root_ + "/victim.txt"), "victim");
    // Refused runs must also clean up any temporary files they made on the way.
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

// Names in a controller archive match exactly: a package's "/BOOT/KERNEL" leaves "/boot/kernel" alone.
TEST_F(TlZykUtil_Safety, ArchiveNamesMatchWithTheirLetterCase) {
  // /BOOT/KERNEL differs from the firmware's /boot/kernel only in letter case, so it must count as
  // a new file.
  const std::string package = Package(
      "upper", Manifest("*", "Upper", {{"linux_arm7", {{"ZykApp", "lib.so", "/BOOT/KERNEL", ""}}}}), {{"lib.so", "L"}});
  // The run must succeed: nothing in the archive has this exact name.
  const auto r = RunConfig(Config("Out", {fw_}, {package}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto out = ZykFixtures::ReadFirmware(root_ + "/fw/Out-14.2.3.dat");
  // The firmware's own data entry still holds the kernel's bytes, so the upper-case destination
  // did not overwrite it.
  EXPECT_EQ(ZykFixtures::EntryData(out, "data/kernel"), "kernel bytes");
  const std::string script = ZykFixtures::EntryData(out, "script.xml");
  // Both script entries must be present: the original mapping of /boot/kernel to data/kernel and a
  // separate one for /BOOT/KERNEL.
  EXPECT_NE(script.find("name=\"/boot/kernel\" source=\"data/kernel\""), std::string::npos) << script;
  EXPECT_NE(script.find("name=\"/BOOT/KERNEL\""), std::string::npos) << script;
}

// A firmware Destination is a path on the sensor's Linux, where names Windows cannot hold are valid.
TEST_F(TlZykUtil_Safety, FirmwareDestinationsAreTheSensorsPaths) {
  // CON, aux.so and a name ending in a dot are refused for Windows destinations, but they are
  // valid on a firmware target and must pass.
  const std::string package = Package(
      "sensor",
      Manifest("*", "Sensor", {{"linux_arm7", {{"ZykApp", "a.so", "/user/CON", ""}, {"ZykApp", "b.so", "/user/aux.so", ""},
                                               {"ZykApp", "c.so", "/user/libok.so.", ""}}}}),
      {{"a.so", "A"}, {"b.so", "B"}, {"c.so", "C"}});
  // Success shows that the Windows-only checks are not applied to archive destinations.
  const auto r = RunConfig(Config("Out", {fw_}, {package}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string script = ZykFixtures::EntryData(ZykFixtures::ReadFirmware(root_ + "/fw/Out-14.2.3.dat"), "script.xml");
  // Each name must reach the script exactly as written, trailing dot included.
  for (const char* name : {"name=\"/user/CON\"", "name=\"/user/aux.so\"", "name=\"/user/libok.so.\""})
    EXPECT_NE(script.find(name), std::string::npos) << script;
}

// A package replaces only what a package installed, and another package's files only through that
// package: whatever it replaces, removing it would delete.
TEST_F(TlZykUtil_Safety, APackageReplacesOnlyFilesOfItsOwn) {
  // Builds a manifest for the named package with one ZykApp file, so each case differs only in
  // package, platform and destination.
  const auto one = [](const std::string& name, const std::string& platform, const std::string& source,
                      const std::string& destination) {
    return Manifest("*", name, {{platform, {{"ZykApp", source, destination, ""}}}});
  };
  // shared.dll is on disk and the list below gives it to First, so only First may replace it.
  ZykFixtures::WriteFile(host_ + "/bin/win64/plugins/shared.dll", "installed by First");
  ZykFixtures::WriteFile(host_ + "/zykPackages.xml",
                         "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
                         "<ZykApp name=\"First\"><File type=\"ZykApp\"><Source>shared.dll</Source>"
                         "<Destination>bin\\win64\\plugins\\shared.dll</Destination></File></ZykApp></ZykAppPackage>");
  // Installing First into the firmware gives an archive in which /user/a.so belongs to First. That
  // archive is the target for the cases that try to take it.
  ASSERT_EQ(RunConfig(Config("One", {fw_}, {Package("first", one("First", "linux_arm7", "a.so", "/user/a.so"),
                                                    {{"a.so", "first"}})}))
                .exitCode,
            0);
  // The output of the run named One on 14.2.3.dat.
  const std::string installed = root_ + "/fw/One-14.2.3.dat";

  struct Case {
    const char* name;
    std::string target, manifest, text;
  } cases[] = {
      {"firmware file", fw_, one("P", "linux_arm7", "lib.so", "/boot/kernel"),
       "Package P may not replace /boot/kernel: no package installed it"},
      {"host program", host_, one("P", "win", "lib.so", "bin/win64/TlPryx.exe"),
       "Package P may not replace bin/win64/TlPryx.exe: it is the host program"},
      {"host program, other spelling", host_, one("P", "win", "lib.so", "bin\\.\\win64\\TlPryx.exe"),
       "may not replace bin/./win64/TlPryx.exe: it is the host program"},
      {"host package list", host_, one("P", "win", "lib.so", "zykPackages.xml"), "may not replace zykPackages.xml"},
      {"archive file of another package", installed, one("P", "linux_arm7", "b.so", "/user/a.so"),
       "Package P may not replace /user/a.so: it is installed by package First"},
      {"host file of another package", host_, one("P", "win", "lib.so", "bin/win64/plugins/shared.dll"),
       "it is installed by package First"},
  };
  // Snapshots of the firmware and of the host program; all refusals must leave both byte-for-byte
  // equal.
  const std::string kernelBefore = ZykFixtures::ReadFile(fw_);
  const std::string hostBefore = ZykFixtures::ReadFile(host_ + "/bin/win64/TlPryx.exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every package holds both lib.so and b.so, so each manifest's source exists and the refusal
    // can only come from its destination.
    const auto r = RunConfig(Config("Two", {c.target}, {Package("p", c.manifest, {{"lib.so", "L"}, {"b.so", "B"}})}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    // Neither possible output of the run named Two may exist: Two-14.2.3.dat from the plain
    // firmware or Two-One-14.2.3.dat from the installed one.
    EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Two-14.2.3.dat")));
    EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Two-One-14.2.3.dat")));
  }
  // Host targets are changed in place, so their files are checked once all cases are done.
  EXPECT_EQ(ZykFixtures::ReadFile(fw_), kernelBefore);
  EXPECT_EQ(ZykFixtures::ReadFile(host_ + "/bin/win64/TlPryx.exe"), hostBefore);
  EXPECT_EQ(ZykFixtures::ReadFile(host_ + "/bin/win64/plugins/shared.dll"), "installed by First");

  // The package that installed a file replaces it.
  auto r = RunConfig(Config("Two", {installed}, {Package("again", one("First", "linux_arm7", "a.so", "/user/a.so"),
                                                          {{"a.so", "second"}})}));
  // A package named First may replace First's own file. The new bytes land in the data entry named
  // after the source, data/12345-a.so.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(root_ + "/fw/Two-One-14.2.3.dat"), "data/12345-a.so"),
            "second");
  // The same holds on the host folder: First replaces the shared.dll the list gives it.
  r = RunConfig(Config("Two", {host_}, {Package("again", one("First", "win", "shared.dll", "bin/win64/plugins/shared.dll"),
                                                 {{"shared.dll", "new"}})}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ZykFixtures::ReadFile(host_ + "/bin/win64/plugins/shared.dll"), "new");
}

// A package list that claims the host's own files for a package hands them to nobody: the host program,
// the libraries it loads and the package list are refused to that package too, while the files the
// list rightly gives it are its to replace.
TEST_F(TlZykUtil_Safety, AHostileListHandsNoPackageTheHostsFiles) {
  // The host program imports libstdc++-6.dll, a library that imports libgcc_s_seh-1.dll. Both are
  // refused, so the libraries loaded through the chain count as loaded by the host.
  const std::string bin = host_ + "/bin/win64/";
  const std::map<std::string, std::string> hostFiles = {
      {"TlPryx.exe", ZykFixtures::PeBytes({"KERNEL32.dll", "libstdc++-6.dll"})},
      {"libstdc++-6.dll", ZykFixtures::PeBytes({"libgcc_s_seh-1.dll"}, true)},
      {"libgcc_s_seh-1.dll", ZykFixtures::PeBytes({}, true)},
  };
  // All three host files are written as PE images, so the check can read their import tables.
  for (const auto& [name, bytes] : hostFiles) ZykFixtures::WriteFile(bin + name, bytes);
  // The one file among the claims that the list may rightly give to Greedy.
  ZykFixtures::WriteFile(bin + "ZykAppGreedy.dll", "installed by Greedy");
  // A list that gives Greedy all five files: the program, both libraries, the package list and
  // Greedy's own library.
  std::string claims;
  for (const char* destination : {"bin\\win64\\TlPryx.exe", "bin\\win64\\libstdc++-6.dll",
                                  "bin\\win64\\libgcc_s_seh-1.dll", "zykPackages.xml", "bin\\win64\\ZykAppGreedy.dll"})
    claims += "<File type=\"ZykApp\"><Source>x.dll</Source><Destination>" + std::string(destination) + "</Destination></File>";
  const std::string list = "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
                           "<ZykApp name=\"Greedy\">" + claims + "</ZykApp></ZykAppPackage>";
  struct Case {
    std::string destination, text; // no text: the file is the package's
  } cases[] = {
      {"bin/win64/TlPryx.exe", "Package Greedy may not replace bin/win64/TlPryx.exe: it is the host program"},
      {"bin/win64/libstdc++-6.dll", "Package Greedy may not replace bin/win64/libstdc++-6.dll: the host program loads it"},
      {"bin/win64/libgcc_s_seh-1.dll", "may not replace bin/win64/libgcc_s_seh-1.dll: the host program loads it"},
      {"zykPackages.xml", "may not replace zykPackages.xml: it is the host folder's package list"},
      {"bin/win64/ZykAppGreedy.dll", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // The list is written anew each time because a successful run may rewrite it. Each case then
    // starts from the same hostile list.
    ZykFixtures::WriteFile(host_ + "/zykPackages.xml", list);
    const std::string manifest = Manifest("*", "Greedy", {{"win", {{"ZykApp", "x.dll", c.destination, ""}}}});
    const auto r = RunConfig(Config("Out", {host_}, {Package("greedy", manifest, {{"x.dll", "the package's bytes"}})}));
    // A case with no text is the only one that must succeed, replacing Greedy's own library.
    if (c.text.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(ZykFixtures::ReadFile(bin + "ZykAppGreedy.dll"), "the package's bytes");
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.out;
      EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
      // A refusal must leave the package list exactly as the case wrote it.
      EXPECT_EQ(ZykFixtures::ReadFile(host_ + "/zykPackages.xml"), list);
    }
    // A missing file reads as "<deleted>", so a deletion shows as a readable mismatch.
    for (const auto& [name, bytes] : hostFiles)
      EXPECT_EQ(ZykFixtures::Exists(bin + name) ? ZykFixtures::ReadFile(bin + name) : "<deleted>", bytes) << name;
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

// Every spelling of an installed file is that file: letter case where the file system ignores it (and
// a folder whose name is outside ASCII, which once hid the file from the check), the short name where
// the system gives one; a name the system would alter, or a data stream, is refused outright.
TEST_F(TlZykUtil_Safety, EveryAliasOfAnInstalledFileIsThatFile) {
  // The folder name has a space and letters outside ASCII, so path comparisons must hold on such
  // names too.
  const std::string folder = root_ + "/Host Kopie \u00dc \u0394\u03bf\u03ba\u03b9\u03bc\u03ae \u6e2c\u5b9a";
  ZykFixtures::WriteHostProgram(folder + "/bin/win64/TlPryx.exe");
  // This file belongs to First in the list below, so every spelling of it must be refused to
  // package P.
  ZykFixtures::WriteFile(folder + "/bin/win64/ZykAppProfileSort.dll", "installed by First");
  ZykFixtures::WriteFile(folder + "/zykPackages.xml",
                         "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
                         "<ZykApp name=\"First\"><File type=\"ZykApp\"><Source>ZykAppProfileSort.dll</Source>"
                         "<Destination>bin\\win64\\ZykAppProfileSort.dll</Destination></File></ZykApp>"
                         "</ZykAppPackage>");
  // Snapshots of the program and the list, compared after every case.
  const std::string program = ZykFixtures::ReadFile(folder + "/bin/win64/TlPryx.exe");
  const std::string list = ZykFixtures::ReadFile(folder + "/zykPackages.xml");
  // Where names ignore letter case, a case alias names the installed file; elsewhere it is another file.
  const bool caseless = ZykFixtures::Exists(folder + "/BIN/WIN64/TLPRYX.EXE");
  // The short name may be empty where the system gives none. The path "bin/win64/" plus an empty
  // name is then skipped in the loop.
  const std::string shortName = ZykFixtures::ShortName(folder + "/bin/win64/ZykAppProfileSort.dll");
  struct Case {
    std::string destination;
    bool caseAlias; // refused only where names ignore letter case
    std::string text;
  } cases[] = {
      {"bin/win64/TlPryx.exe", false, "may not replace bin/win64/TlPryx.exe: it is the host program"},
      {"bin/win64/tlpryx.exe", true, "may not replace bin/win64/tlpryx.exe: it is the host program"},
      {"BIN\\WIN64\\TLPRYX.EXE", true, "may not replace BIN/WIN64/TLPRYX.EXE: it is the host program"},
      {"bin/win64/zykappprofilesort.dll", true, "it is installed by package First"},
      {"bin/win64/tlpryx.exe.", false, "a name ending in a dot or a space"},
      {"bin/win64/tlpryx.exe ", false, "a name ending in a dot or a space"},
      {"bin/win64/tlpryx.exe. . ", false, "a name ending in a dot or a space"},
      {"bin/win64./TlPryx.exe", false, "a name ending in a dot or a space"},
      {"bin/win64/TlPryx.exe::$DATA", false, "a ':' in a name"},
      {"bin/win64/ZykAppProfileSort.dll:zykevil", false, "a ':' in a name"},
      {"bin/win64/" + shortName, false, "it is installed by package First"},
  };
  // Each case tries to install package P's single file at one spelling of a protected path.
  for (const Case& c : cases) {
    if (c.destination == "bin/win64/") continue; // no short names here
    SCOPED_TRACE(c.destination);
    // P claims no file in the list, so a refusal can only come from what the destination resolves
    // to.
    const std::string manifest = Manifest("*", "P", {{"win", {{"ZykApp", "lib.so", c.destination, ""}}}});
    const auto r = RunConfig(Config("Out", {folder}, {Package("p", manifest, {{"lib.so", "36 bytes of a package's own file"}})}));
    // Where names keep letter case, a case alias names a different file and the install succeeds.
    // The list is restored and the new file removed so that the next case starts the same.
    if (c.caseAlias && !caseless) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      ZykFixtures::WriteFile(folder + "/zykPackages.xml", list);
      fs::remove(zApi::SystemPath(folder + "/" + WithSlashes(c.destination)));
    } else {
      // Every other case is refused with its own text: as the host program, as another package's
      // file, or as a name the system would alter.
      EXPECT_EQ(r.exitCode, 1) << r.out;
      EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
    // Each case ends with the host program, First's file and the list unchanged.
    EXPECT_EQ(ZykFixtures::ReadFile(folder + "/bin/win64/TlPryx.exe"), program);
    EXPECT_EQ(ZykFixtures::ReadFile(folder + "/bin/win64/ZykAppProfileSort.dll"), "installed by First");
    EXPECT_EQ(ZykFixtures::ReadFile(folder + "/zykPackages.xml"), list);
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

// Removing a package takes only what adding would let it replace, whatever its package list entry
// names: never the host program, the libraries it loads from its folder or the package list, never
// another package's file, in any spelling the system resolves to them (letter case where names ignore it,
// the short name where there is one); in an archive never an entry that holds the firmware's own bytes.
// Every file is judged before the first goes.
TEST_F(TlZykUtil_Safety, RemovalDeletesOnlyWhatThePackageInstalled) {
  const std::string folder = root_ + "/Host Kopie \u00dc \u0394\u03bf\u03ba\u03b9\u03bc\u03ae \u6e2c\u5b9a";
  const std::string bin = folder + "/bin/win64/";
  // The host program loads libstdc++-6.dll, which loads libgcc_s_seh-1.dll, and libzApi.dll by a name
  // in other letter case, and libdelayed.dll at its first call into it; a package's plug-in loads
  // libstdc++-6.dll too, and nothing loads the plug-in. The distribution ships a stock plug-in's library
  // beside the program, which the program does not load, and says so in its list.
  const std::map<std::string, std::string> hostFiles = {
      {"TlPryx.exe", ZykFixtures::PeBytes({"KERNEL32.dll", "libstdc++-6.dll", "LIBZAPI.DLL"}, false, {"libdelayed.dll"})},
      {"libdelayed.dll", ZykFixtures::PeBytes({"KERNEL32.dll"}, true)},
      {"libopencv_core460.dll", ZykFixtures::PeBytes({"KERNEL32.dll"}, true)},
      {"TlPryx-shipped.txt", "libdelayed.dll\r\nlibopencv_core460.dll\r\nlibstdc++-6.dll\r\ntlpryx.exe\r\n"},
      {"libstdc++-6.dll", ZykFixtures::PeBytes({"libgcc_s_seh-1.dll", "KERNEL32.dll"}, true)},
      {"libgcc_s_seh-1.dll", ZykFixtures::PeBytes({"KERNEL32.dll"}, true)},
      {"libzApi.dll", ZykFixtures::PeBytes({"libstdc++-6.dll"}, true)},
      {"ZykAppProfileSort.dll", "installed by First"},
  };
  // Every file in hostFiles is on disk before the cases; hostIntact compares them all after each
  // case.
  for (const auto& [name, bytes] : hostFiles) ZykFixtures::WriteFile(bin + name, bytes);
  // The package's plug-in imports libstdc++-6.dll and libzApi.dll but is loaded by nothing. Its
  // own imports must not protect it from removal.
  const std::string plugIn = ZykFixtures::PeBytes({"libstdc++-6.dll", "libzApi.dll"}, true);
  const bool caseless = ZykFixtures::Exists(folder + "/BIN/WIN64/TLPRYX.EXE");
  // Short names of a package's file and of a loaded library. Either may be empty, and those cases
  // are then skipped.
  const std::string shortName = ZykFixtures::ShortName(bin + "ZykAppProfileSort.dll");
  const std::string shortLibrary = ZykFixtures::ShortName(bin + "libstdc++-6.dll");
  // First owns ZykAppProfileSort.dll. Old owns old.dll and a Resource at the case's destination,
  // so removing Old tries each destination after a harmless first record.
  const auto list = [](const std::string& oldDestination) {
    return "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
           "<ZykApp name=\"First\"><File type=\"ZykApp\"><Source>ZykAppProfileSort.dll</Source>"
           "<Destination>bin\\win64\\ZykAppProfileSort.dll</Destination></File></ZykApp>"
           "<ZykApp name=\"Old\"><File type=\"ZykApp\"><Source>old.dll</Source>"
           "<Destination>bin\\win64\\old.dll</Destination></File>"
           "<File type=\"Resource\"><Source>x</Source><Destination>" +
           oldDestination + "</Destination></File></ZykApp></ZykAppPackage>";
  };
  // Gives "<deleted>" for a missing file, so comparisons show deletions plainly.
  const auto contents = [](const std::string& path) {
    return ZykFixtures::Exists(path) ? ZykFixtures::ReadFile(path) : std::string("<deleted>");
  };
  const auto hostIntact = [&] {
    for (const auto& [name, bytes] : hostFiles) EXPECT_EQ(contents(bin + name), bytes) << name;
  };
  // Refused: the run fails and nothing goes. NotThere: the path names another, absent file and is
  // skipped. Removed: the plug-in itself goes.
  enum Expect { Refused, NotThere, Removed };
  struct Case {
    std::string destination;
    Expect expect; // Refused; NotThere where names tell letter case apart
    std::string text;
  } cases[] = {
      {"bin/win64/TlPryx.exe", Refused, "Package Old may not delete bin/win64/TlPryx.exe: it is the host program"},
      {"BIN\\WIN64\\TLPRYX.EXE", caseless ? Refused : NotThere,
       "may not delete BIN/WIN64/TLPRYX.EXE: it is the host program"},
      {"bin/./win64/tlpryx.exe", caseless ? Refused : NotThere, "it is the host program"},
      {"zykPackages.xml", Refused, "may not delete zykPackages.xml: it is the host folder's package list"},
      {"bin/win64/ZykAppProfileSort.dll", Refused, "it is installed by package First"},
      {"bin/win64/zykappprofilesort.dll", caseless ? Refused : NotThere, "it is installed by package First"},
      {"bin/win64/" + shortName, Refused, "may not delete bin/win64/" + shortName + ": it is installed by package First"},
      {"bin/win64/libstdc++-6.dll", Refused, "Package Old may not delete bin/win64/libstdc++-6.dll: the host program loads it"},
      {"BIN\\WIN64\\LIBSTDC++-6.DLL", caseless ? Refused : NotThere,
       "may not delete BIN/WIN64/LIBSTDC++-6.DLL: the host program loads it"},
      {"bin/win64/" + shortLibrary, Refused, "may not delete bin/win64/" + shortLibrary + ": the host program loads it"},
      {"bin/win64/libgcc_s_seh-1.dll", Refused, "may not delete bin/win64/libgcc_s_seh-1.dll: the host program loads it"},
      {"bin/win64/libzApi.dll", Refused, "may not delete bin/win64/libzApi.dll: the host program loads it"},
      {"bin/win64/libdelayed.dll", Refused, "may not delete bin/win64/libdelayed.dll: the host program loads it"},
      {"bin/win64/libopencv_core460.dll", Refused,
       "may not delete bin/win64/libopencv_core460.dll: it is shipped with the host program"},
      {"bin/win64/TlPryx-shipped.txt", Refused, "it lists the files shipped with the host program"},
      {"bin/win64/ZykAppOld.dll", Removed, ""},
  };
  // Each case removes package Old from a freshly written host state.
  for (const Case& c : cases) {
    if (c.destination == "bin/win64/") continue; // no short names here
    SCOPED_TRACE(c.destination);
    // old.dll and the plug-in are rewritten each time because a successful case deletes them.
    ZykFixtures::WriteFile(bin + "old.dll", "installed by Old");
    ZykFixtures::WriteFile(bin + "ZykAppOld.dll", plugIn);
    ZykFixtures::WriteFile(folder + "/zykPackages.xml", list(c.destination));
    const std::string before = ZykFixtures::ReadFile(folder + "/zykPackages.xml");
    // No packages are added; Old is only removed.
    const auto r = RunConfig(Config("Out", {folder}, {}, {"Old"}));
    // old.dll is Old's first record and still exists after a refusal. This shows that every record
    // is judged before any file is deleted.
    if (c.expect == Refused) {
      EXPECT_EQ(r.exitCode, 1) << r.out;
      EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
      EXPECT_EQ(contents(bin + "old.dll"), "installed by Old");
      EXPECT_EQ(contents(folder + "/zykPackages.xml"), before);
    } else {
      // A skipped record is reported on stdout with "Skipping File: ". It appears only where the
      // destination names a file that isn't there.
      EXPECT_EQ(r.exitCode, 0) << r.err;
      // Names another file, which is not there; or the package's own plug-in, which goes.
      EXPECT_EQ(r.out.find("Skipping File: ") != std::string::npos, c.expect == NotThere) << r.out;
      EXPECT_FALSE(ZykFixtures::Exists(bin + "old.dll"));
      // The plug-in goes only in the Removed case, the one whose record names it.
      EXPECT_EQ(ZykFixtures::Exists(bin + "ZykAppOld.dll"), c.expect == NotThere);
    }
    // In every case no host file may be deleted or changed.
    hostIntact();
    EXPECT_TRUE(TempLeftovers().empty());
  }

  // A host program that is no PE file, or a damaged one, loads nothing the removal must keep: the
  // package's files go, and the program stays.
  const std::string program = hostFiles.at("TlPryx.exe");
  // cut keeps the first size bytes of the program; patched overwrites bytes at an offset and keeps
  // the length.
  const auto cut = [&](size_t size) { return program.substr(0, size); };
  const auto patched = [&](size_t at, const std::string& bytes) {
    std::string b = program;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // Host programs that are not readable PE images. The import reader then gives no names, so
  // removal protects no library because of them.
  struct Damaged {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"no program", "MZ"},
      {"headers only", cut(ZykFixtures::kPeHeaderBytes)},
      {"PE header beyond the file", patched(0x3C, std::string("\xF0\xFF\xFF\xFF", 4))},
      {"import table in no section", patched(0x80 + 24 + 120, std::string("\xF0\xFF\xFF\x7F", 4))},
      {"names cut", cut(ZykFixtures::kPeHeaderBytes + 4 * 20 + 8 + 5)},
  };
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.name);
    ZykFixtures::WriteFile(bin + "TlPryx.exe", d.bytes);
    ZykFixtures::WriteFile(bin + "old.dll", "installed by Old");
    ZykFixtures::WriteFile(bin + "ZykAppOld.dll", plugIn);
    // Old's Resource now names the plug-in, which is a legitimate removal.
    ZykFixtures::WriteFile(folder + "/zykPackages.xml", list("bin/win64/ZykAppOld.dll"));
    const auto r = RunConfig(Config("Out", {folder}, {}, {"Old"}));
    // The removal succeeds, both of Old's files go, and the damaged program itself keeps its
    // bytes.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(ZykFixtures::Exists(bin + "old.dll"));
    EXPECT_FALSE(ZykFixtures::Exists(bin + "ZykAppOld.dll"));
    EXPECT_EQ(ZykFixtures::ReadFile(bin + "TlPryx.exe"), d.bytes);
  }

  // Archives: the entry of an install path must hold what the package put there.
  const auto unified = [](const std::string& files) {
    return "<ZykAppPackage><BeVersion>14.2.3</BeVersion><Platform>linux_arm7</Platform>"
           "<ZykApp name=\"First\"><File type=\"ZykApp\"><Source>a.so</Source><Destination>/user/a.so</Destination>"
           "</File></ZykApp><ZykApp name=\"Old\">" + files + "</ZykApp></ZykAppPackage>";
  };
  // /boot/kernel comes from data/kernel, the firmware's own entry, and /user/a.so from First's
  // entry data/12345-a.so.
  const std::string script = "<Script><Version value=\"14.2.3\"/>"
                             "<File name=\"/boot/kernel\" source=\"data/kernel\"><Or>"
                             "<Eq property=\"Controller\" value=\"Vaskel\"/></Or></File>"
                             "<File name=\"/user/a.so\" source=\"data/12345-a.so\"><Or/></File></Script>";
  struct ArchiveCase {
    const char* name;
    std::string files, text;
  } archiveCases[] = {
      {"the firmware's file", "<File type=\"ZykApp\"><Source>kernel</Source><Destination>/boot/kernel</Destination></File>",
       "Package Old may not delete /boot/kernel: its entry holds data/kernel, not this package's file"},
      {"the firmware's file, by its data entry's name",
       "<File type=\"ZykApp\"><Source>data/kernel</Source><Destination>/boot/kernel</Destination></File>",
       "its entry holds data/kernel, not this package's file"},
      {"another package's file", "<File type=\"ZykApp\"><Source>a.so</Source><Destination>/user/a.so</Destination></File>",
       "Package Old may not delete /user/a.so: it is installed by package First"},
  };
  // Each archive case removes Old from a fresh firmware that holds the script, First's entry and
  // the list.
  for (const ArchiveCase& c : archiveCases) {
    SCOPED_TRACE(c.name);
    const std::string fw = Firmware("14.9.dat", script, {{"data/12345-a.so", "A"}, {"zykPackages.xml", unified(c.files)}});
    const auto r = RunConfig(Config("Out", {fw}, {}, {"Old"}));
    // Refusal leaves no output archive, so nothing of the firmware was dropped.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_FALSE(ZykFixtures::Exists(root_ + "/fw/Out-14.9.dat"));
  }
}

// A record whose install path removal cannot find (no Destination on a host folder, where there is no
// default place) fails the removal before the package's first file goes, and the package stays listed.
TEST_F(TlZykUtil_Safety, RemovalJudgesEveryRecordBeforeTheFirstFileGoes) {
  // Every case gives Old a valid first record and one broken second record.
  const std::string bin = host_ + "/bin/win64/";
  struct Case {
    const char* name;
    std::string record, text;
  } cases[] = {
      {"empty Destination", "<File type=\"Resource\"><Source>res/r.txt</Source><Destination/></File>",
       "Default Destination for Windows Platform is Not Supported"},
      {"no Destination", "<File type=\"ZykApp\"><Source>r.dll</Source></File>",
       "Default Destination for Windows Platform is Not Supported"},
      {"neither Source nor Destination", "<File type=\"ZykApp\"></File>", "Missing element Source"},
  };
  // A broken record must fail the whole removal even though the record before it could be deleted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZykFixtures::WriteFile(bin + "old.dll", "installed by Old");
    // The case's record comes after the valid record for old.dll. A removal that went in order
    // would delete old.dll before reaching it.
    const std::string list = "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
                             "<ZykApp name=\"Old\"><File type=\"ZykApp\"><Source>old.dll</Source>"
                             "<Destination>bin\\win64\\old.dll</Destination></File>" +
                             c.record + "</ZykApp></ZykAppPackage>";
    ZykFixtures::WriteFile(host_ + "/zykPackages.xml", list);
    const auto r = RunConfig(Config("Out", {host_}, {}, {"Old"}));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    // old.dll still holds its bytes, so no file went before the broken record was judged.
    EXPECT_EQ(ZykFixtures::ReadFile(bin + "old.dll"), "installed by Old");
    // The list is unchanged, so Old stays listed.
    EXPECT_EQ(ZykFixtures::ReadFile(host_ + "/zykPackages.xml"), list);
  }
}

// A link in the host folder to a folder outside it takes no package's file out, in any spelling, and
// removing a package whose recorded file lies behind such a link deletes nothing there.
TEST_F(TlZykUtil_Safety, LinksOutOfTheHostFolderAreNotFollowed) {
  ZykFixtures::WriteFile(root_ + "/outside/kept.so", "outside");
  // Two folder links inside the host folder point to outside. If either cannot be made, the test
  // stops here.
  ASSERT_TRUE(ZykFixtures::MakeFolderLink(root_ + "/outside", host_ + "/plugins"));
  ASSERT_TRUE(ZykFixtures::MakeFolderLink(root_ + "/outside", host_ + "/bin/win64/plugins"));
  const bool caseless = ZykFixtures::Exists(host_ + "/BIN/WIN64/TLPRYX.EXE");
  // Written before the snapshot, so the snapshot already holds it.
  ZykFixtures::WriteFile(app_ + "/update_config.xml", "");
  // The snapshot lists outside's kept.so once, since the directory iterator does not follow the
  // links.
  const auto before = Tree();
  struct Case {
    std::string destination;
    bool caseAlias;
  } cases[] = {
      {"plugins/zykevil-link.so", false},
      {"bin/win64/plugins/zykevil-link.so", false},
      {"bin\\win64\\plugins\\zykevil-link.so", false},
      {"PLUGINS\\zykevil-link.so", true},
      {"plugins/kept.so", false},
  };
  for (const Case& c : cases) {
    // The upper-case spelling reaches the link only where names ignore letter case; elsewhere it
    // names no link and is skipped.
    if (c.caseAlias && !caseless) continue;
    SCOPED_TRACE(c.destination);
    const std::string manifest = Manifest("*", "P", {{"win", {{"ZykApp", "zykevil-link.so", c.destination, ""}}}});
    // Each package tries to put its file behind a link, in forward or backslash spelling, or over
    // the existing kept.so.
    const auto r = RunConfig(Config("Out", {host_}, {Package("p", manifest, {{"zykevil-link.so", "evil"}})}));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // The message must name the destination as Shown prints it, so each spelling is reported as
    // given.
    EXPECT_NE(r.err.find("Destination outside the host folder: " + Shown(c.destination)), std::string::npos) << r.err;
    EXPECT_EQ(Tree(), before);
    // The file behind the link keeps its bytes even when the destination names it exactly.
    EXPECT_EQ(ZykFixtures::ReadFile(root_ + "/outside/kept.so"), "outside");
  }
  // A list record whose destination reaches outside/kept.so through the bin/win64/plugins link.
  ZykFixtures::WriteFile(host_ + "/zykPackages.xml",
                         "<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>"
                         "<ZykApp name=\"Linked\"><File type=\"ZykApp\"><Source>kept.so</Source>"
                         "<Destination>bin\\win64\\plugins\\kept.so</Destination></File></ZykApp></ZykAppPackage>");
  // Removing Linked must refuse that record rather than delete through the link.
  const auto r = RunConfig(Config("Out", {host_}, {}, {"Linked"}));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.err.find("Destination outside the host folder"), std::string::npos) << r.err;
  EXPECT_EQ(ZykFixtures::ReadFile(root_ + "/outside/kept.so"), "outside");
  // Each link is removed as a link; kept.so must still hold its bytes afterwards, so the target
  // was not deleted with it.
  for (const char* link : {"/plugins", "/bin/win64/plugins"}) EXPECT_TRUE(ZykFixtures::RemoveFolderLink(host_ + link));
  EXPECT_EQ(ZykFixtures::ReadFile(root_ + "/outside/kept.so"), "outside");
}

// A package refused for any of its files leaves nothing behind: not the files before it, not a folder.
TEST_F(TlZykUtil_Safety, ARefusedPackageLeavesNothingBehind) {
  ZykFixtures::WriteFile(app_ + "/update_config.xml", "");
  // Taken once, since every case must leave exactly this tree.
  const auto before = Tree();
  struct Case {
    const char* name;
    std::string bad, text;
  } cases[] = {
      {"a name the system alters", ".. /.. /canary/c.so", "a name ending in a dot or a space"},
      {"outside", "../canary/c.so", "Destination outside the host folder"},
      {"the host program", "bin/win64/TlPryx.exe", "may not replace bin/win64/TlPryx.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two valid files come first: one into bin/win64 and one into a folder that does not yet
    // exist. The bad file is last, so anything written before its check would be left behind.
    const std::string manifest = Manifest(
        "*", "Half", {{"win", {{"ZykApp", "a.so", "bin/win64/a.so", ""}, {"Resource", "r.txt", "res/new/r.txt", ""},
                               {"Resource", "c.so", c.bad, ""}}}});
    const auto r = RunConfig(
        Config("Out", {host_}, {Package("half", manifest, {{"a.so", "A"}, {"r.txt", "R"}, {"c.so", "C"}})}));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    // An equal tree shows that neither a.so nor the res/new folder was created.
    EXPECT_EQ(Tree(), before);
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

// The manager reads the first of two members of one name, an unpacker keeps the last.
TEST_F(TlZykUtil_Safety, APackageWithAMemberNameTwiceIsRefused) {
  const std::string manifest = Manifest("*", "Twice", {{"linux_arm7", {{"ZykApp", "lib.so", "/user/lib.so", ""}}}});
  // The members add a second zyk_manifest.xml beside the one made from manifest, so the archive
  // holds that name twice.
  const std::string package =
      Package("twice", manifest, {{"lib.so", "L"}, {"zyk_manifest.xml", Manifest("*", "Other", {})}});
  const auto r = RunConfig(Config("Out", {fw_}, {package}));
  EXPECT_EQ(r.exitCode, 1);
  // The duplicate is reported by name, and the untar of the whole package fails.
  EXPECT_NE(r.err.find("zyk_manifest.xml: the archive holds this name twice"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("TlZykUtil: Failed to untar: " + Shown(package)), std::string::npos) << r.err;
  // No output archive exists and no temporary files remain.
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Out-14.2.3.dat")));
  EXPECT_TRUE(TempLeftovers().empty());
}

// The same source and destination listed twice must install once.
TEST_F(TlZykUtil_Safety, AFileListedTwiceIsRecordedOnce) {
  const std::string package =
      Package("twice",
              Manifest("*", "Twice", {{"linux_arm7", {{"ZykApp", "lib.so", "/user/lib.so", ""},
                                                      {"ZykApp", "lib.so", "/user/lib.so", ""}}}}),
              {{"lib.so", "L"}});
  const auto r = RunConfig(Config("Out", {fw_}, {package}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto out = ZykFixtures::ReadFirmware(root_ + "/fw/Out-14.2.3.dat");
  const std::string list = ZykFixtures::EntryData(out, "zykPackages.xml");
  // Counts occurrences of part, searching again one character past each find. In "aaa" the part
  // "aa" counts 2.
  const auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  // The list records the source once, and the script maps /user/lib.so once.
  EXPECT_EQ(count(list, "<Source>lib.so</Source>"), 1u) << list;
  EXPECT_EQ(count(ZykFixtures::EntryData(out, "script.xml"), "name=\"/user/lib.so\""), 1u);
}

// Data entries are named data/12345- plus the source's file name, as with a.so giving
// data/12345-a.so. Two sources with one file name would need one entry.
TEST_F(TlZykUtil_Safety, TwoFilesNeverShareADataEntry) {
  // First installs a/lib.so with an empty destination; its data entry is data/12345-lib.so.
  const std::string first = Package("first", Manifest("*", "First", {{"linux_arm7", {{"ZykApp", "a/lib.so", "", ""}}}}),
                                    {{"a/lib.so", "first"}});
  // b/lib.so at another destination still has the file name lib.so, so it needs First's data
  // entry.
  const std::string sameName =
      Package("second", Manifest("*", "Second", {{"linux_arm7", {{"ZykApp", "b/lib.so", "/user/other/lib.so", ""}}}}),
              {{"b/lib.so", "second"}});
  const std::string samePlace =
      Package("third", Manifest("*", "Third", {{"linux_arm7", {{"ZykApp", "lib.so", "", ""}}}}), {{"lib.so", "third"}});
  // x/libX.so and y/libX.so, both from one package, would both need data/12345-libX.so.
  const std::string twoPlaces = Package(
      "fourth",
      Manifest("*", "Fourth",
               {{"linux_arm7",
                 {{"ZykApp", "x/libX.so", "/user/x/libX.so", ""}, {"ZykApp", "y/libX.so", "/user/y/libX.so", ""}}}}),
      {{"x/libX.so", "x"}, {"y/libX.so", "y"}});
  // The output of this run is the archive in which First holds data/12345-lib.so.
  ASSERT_EQ(RunConfig(Config("One", {fw_}, {first})).exitCode, 0);
  const std::string installed = root_ + "/fw/One-14.2.3.dat";

  struct Case {
    const char* name;
    std::string target, package, text;
  } cases[] = {
      {"other package, other destination", installed, sameName, "already installed by package First"},
      {"other package, same destination", installed, samePlace, "already installed by package First"},
      {"same package, two destinations", fw_, twoPlaces, "is already used by another file"},
  };
  // Each run named Two is refused with its text and leaves neither possible output file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunConfig(Config("Two", {c.target}, {c.package}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Two-One-14.2.3.dat")));
    EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Two-14.2.3.dat")));
  }
  // The firmware's own file keeps its bytes too.
  const std::string own = Firmware("own.dat",
                                   "<Script><Version value=\"1\"/><File name=\"/boot/lib.so\" "
                                   "source=\"data/12345-lib.so\"><Or><Eq property=\"Controller\" value=\"Vaskel\"/>"
                                   "</Or></File></Script>",
                                   {{"data/12345-lib.so", "firmware"}});
  // A library whose file name is that of the firmware's own entry data/12345-lib.so.
  ZykFixtures::WriteFile(root_ + "/lib.so", "library");
  // The single-file injection succeeds. The firmware's entry must still hold "firmware", so the
  // library went elsewhere.
  const auto r = Inject({"--file", root_ + "/lib.so", "--archive", own});
  EXPECT_EQ(r.exitCode, 0) << "the single-library entry has its own name: " << r.err;
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(own), "data/12345-lib.so"), "firmware");
  // First's a/lib.so would need data/12345-lib.so, which holds the firmware's bytes, so it is
  // refused.
  const auto s = RunConfig(Config("Two", {own}, {first}));
  EXPECT_EQ(s.exitCode, 1);
  EXPECT_NE(s.err.find("is already used by another file"), std::string::npos) << s.err;
}

// External libraries are shared by design: a package that ships one may replace it when the packages
// still using it ship the same version, and after its package is removed it stays on record, so that
// the package can be upgraded (removed and added in one run) and added again. Everything else stays
// guarded.
TEST_F(TlZykUtil_Safety, ExternalLibrariesAreSharedUpgradedAndReinstalled) {
  // Builds a tool package: one ZykApp library at /user/<library>, plus the external library
  // libdep.so at /user/libdep.so carrying the given version attribute.
  const auto tool = [](const std::string& name, const std::string& library, const std::string& version) {
    return Manifest("*", name,
                    {{"linux_arm7",
                      {{"ZykApp", library, "/user/" + library, ""},
                       {"ExtLib", "libdep.so", "/user/libdep.so", "version=\"" + version + "\""}}}});
  };
  const std::string toolA = Package("a", tool("ToolA", "a.so", "2.0"), {{"a.so", "A1"}, {"libdep.so", "dep A"}});
  // ToolA installs libdep.so at version 2.0; its output is the base for the sharing, upgrade and
  // reinstall steps.
  ASSERT_EQ(RunConfig(Config("One", {fw_}, {toolA})).exitCode, 0);
  const std::string one = root_ + "/fw/One-14.2.3.dat";
  const auto dep = [](const std::string& path) {
    return ZykFixtures::EntryData(ZykFixtures::ReadFirmware(path), "data/12345-libdep.so");
  };

  // Sharing: another package with the same version of the library.
  auto r = RunConfig(Config("Shared", {one}, {Package("b", tool("ToolB", "b.so", "2.0"), {{"b.so", "B"}, {"libdep.so", "dep B"}})}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dep(root_ + "/fw/Shared-One-14.2.3.dat"), "dep B");

  // Upgrade: the installed package removed and its newer one added in the same run.
  const std::string toolA2 = Package("a2", tool("ToolA", "a.so", "2.1"), {{"a.so", "A2"}, {"libdep.so", "dep A2"}});
  // ToolA is removed and its 2.1 version added in one run. The version check does not hold ToolA's
  // 2.0 against it, since ToolA is going.
  r = RunConfig(Config("Up", {one}, {toolA2}, {"ToolA"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto out = ZykFixtures::ReadFirmware(root_ + "/fw/Up-One-14.2.3.dat");
  EXPECT_EQ(ZykFixtures::EntryData(out, "data/12345-a.so"), "A2");
  EXPECT_EQ(ZykFixtures::EntryData(out, "data/12345-libdep.so"), "dep A2");
  // The upgraded library must sit in a single data entry, not in a second beside the first.
  EXPECT_EQ(ZykFixtures::CountEntries(out, "data/12345-libdep.so"), 1u);

  // Reinstall: removed (its library stays, on record), then added again.
  ASSERT_EQ(RunConfig(Config("Gone", {one}, {}, {"ToolA"})).exitCode, 0);
  const std::string gone = root_ + "/fw/Gone-One-14.2.3.dat";
  EXPECT_EQ(dep(gone), "dep A");
  // The kept library is recorded in the list as KeptExtLib with its destination.
  EXPECT_NE(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(gone), "zykPackages.xml")
                .find("<KeptExtLib destination=\"/user/libdep.so\""),
            std::string::npos);
  // Adding ToolA again over the kept library succeeds and brings back its own tool library.
  r = RunConfig(Config("Again", {gone}, {toolA}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(root_ + "/fw/Again-Gone-One-14.2.3.dat"), "data/12345-a.so"),
            "A1");

  // Still refused: another version while a package keeps using the library, a library over the
  // firmware's own file or another package's tool library, and anything but a library over a kept one.
  const auto single = [](const std::string& name, const std::string& type, const std::string& source,
                         const std::string& destination, const std::string& extra) {
    return Manifest("*", name, {{"linux_arm7", {{type, source, destination, extra}}}});
  };
  struct Case {
    const char* name;
    std::string target, manifest, text;
  } cases[] = {
      {"other version, same place", one, tool("ToolC", "c.so", "2.1"),
       "File libdep.so of package ToolC: package ToolA uses version \"2.0\" of it, this package ships \"2.1\""},
      {"other version, same entry", one, single("ToolC", "ExtLib", "libdep.so", "/user/lib/libdep.so", "version=\"1\""),
       "File libdep.so of package ToolC: package ToolA uses version \"2.0\" of it"},
      {"firmware file", fw_, single("ToolC", "ExtLib", "libdep.so", "/boot/kernel", "version=\"2.0\""),
       "Package ToolC may not replace /boot/kernel: no package installed it"},
      {"tool library of a package", one, single("ToolC", "ExtLib", "a.so", "/user/a.so", "version=\"2.0\""),
       "File a.so of package ToolC is already installed by package ToolA"},
      {"tool library over a kept library", gone, single("ToolC", "ZykApp", "libdep.so", "/user/libdep.so", ""),
       "Package ToolC may not replace /user/libdep.so: no package installed it"},
  };
  // Every package holds c.so, libdep.so and a.so, so a refusal never comes from a missing source.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r = RunConfig(Config("Bad", {c.target}, {Package("c", c.manifest, {{"c.so", "C"}, {"libdep.so", "dep C"}, {"a.so", "A"}})}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
  // None of the three targets may have an output named Bad.
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Bad-One-14.2.3.dat")));
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Bad-14.2.3.dat")));
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/Bad-Gone-One-14.2.3.dat")));

  // The same on a host folder: removed, then added again.
  fs::create_directories(zApi::SystemPath(host_ + "/bin/win64/plugins"));
  const std::string winTool =
      Package("w", Manifest("*", "WinTool",
                            {{"win",
                              {{"ZykApp", "w.dll", "bin\\win64\\plugins\\w.dll", ""},
                               {"ExtLib", "dep.dll", "bin\\win64\\dep.dll", "version=\"3\""}}}}),
              {{"w.dll", "W"}, {"dep.dll", "D"}});
  // Install and then remove WinTool on the host folder. Its external library dep.dll is expected
  // to stay.
  ASSERT_EQ(RunConfig(Config("X", {host_}, {winTool})).exitCode, 0);
  ASSERT_EQ(RunConfig(Config("X", {host_}, {}, {"WinTool"})).exitCode, 0);
  EXPECT_TRUE(fs::exists(zApi::SystemPath(host_ + "/bin/win64/dep.dll")));
  // Adding WinTool again over its kept dep.dll must succeed and bring back its plug-in.
  r = RunConfig(Config("X", {host_}, {winTool}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(zApi::SystemPath(host_ + "/bin/win64/plugins/w.dll")));
}

} // namespace
