// The configuration mode end to end: packages into firmware archives, removal, failure stacks.
#include <filesystem>
#include <regex>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;
using ZykFixtures::CountEntries;
using ZykFixtures::EntryData;
using ZykFixtures::ReadFirmware;

namespace {

// Condition block that the expected script shows under each injected linux_arm7 file. It lists the
// three controller values and is indented to sit inside a File element.
const char* const kArm7Conditions = "    <Or>\n"
                                    "      <Eq property=\"Controller\" value=\"Vaskel\" />\n"
                                    "      <Eq property=\"Controller\" value=\"Orimb\" />\n"
                                    "      <Eq property=\"Controller\" value=\"Orimb-Lite\" />\n"
                                    "    </Or>\n";

// Expected script.xml after the measure package goes into a Vaskel firmware. The kernel entry
// keeps its own single condition. Each package file becomes a File element named by its
// destination, with its bytes under data/ and a "12345-" prefix. The library's empty Destination
// turns into /user/ plus its file name, libA.so. The resource keeps its given /user/res/a.txt.
const std::string kScriptAfterMeasure = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                    "<Script>\n"
                                                    "  <Version value=\"14.2.3\" />\n"
                                                    "  <File name=\"/boot/kernel\" source=\"data/kernel\">\n"
                                                    "    <Or>\n"
                                                    "      <Eq property=\"Controller\" value=\"Vaskel\" />\n"
                                                    "    </Or>\n"
                                                    "  </File>\n"
                                                    "  <File name=\"/user/libA.so\" source=\"data/12345-libA.so\">\n") +
                                        kArm7Conditions +
                                        "  </File>\n"
                                        "  <File name=\"/user/res/a.txt\" source=\"data/12345-a.txt\">\n" +
                                        kArm7Conditions + "  </File>\n</Script>\n";

// The measure entry as zykPackages.xml is expected to record it. It keeps the library's empty
// Destination as an empty element rather than the /user path the script uses.
const std::string kMeasureEntry = "  <ZykApp name=\"Measure\">\n"
                                  "    <File type=\"ZykApp\" version=\"1.0\">\n"
                                  "      <Source>lib/libA.so</Source>\n"
                                  "      <Destination />\n"
                                  "    </File>\n"
                                  "    <File type=\"Resource\">\n"
                                  "      <Source>res/a.txt</Source>\n"
                                  "      <Destination>/user/res/a.txt</Destination>\n"
                                  "    </File>\n"
                                  "  </ZykApp>\n";

// Wraps ZykApp elements in the package list the injector writes for a 14.2.3 linux_arm7 archive.
// Entries must already carry their two-space indent and trailing newline, since the comparison is
// byte for byte.
std::string UnifiedManifest(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage>\n  <BeVersion>14.2.3</BeVersion>\n"
         "  <Platform>linux_arm7</Platform>\n" +
         entries + "</ZykAppPackage>\n";
}

// One package into one archive. The new archive is named "Custom-" plus the source name and sits
// beside it. The output lists each loaded file, and the five entries are the script, kernel, two
// data files and the package list.
TEST_F(TlZykUtil_Program, Arm7InjectionWritesScriptDataAndUnifiedManifest) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string before = ZykFixtures::ReadFile(fw);
  const std::string pkg = Package("measure", kMeasureManifest, kMeasureFiles);
  // A folder named like the package beside it is none of the injector's business.
  ZykFixtures::WriteFile(root_ + "/packages/measure/zyk_manifest.xml", "not a manifest");

  const auto r = RunConfig(Config("Custom", {fw}, {pkg}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Files unpacked from a tar are loaded from a scratch copy, shown as <scratch> once Scrubbed,
  // under a numbered folder and the package name.
  EXPECT_EQ(Scrubbed(r.out), "\nTlZykUtil: Processing Archive: " + Shown(fw) +
                                 "\nTlZykUtil:    - Loaded file for Linux_Arm7 Sensor: <scratch>" +
                                 Shown("/1/measure/lib/libA.so") +
                                 "\nTlZykUtil:    - Loaded file for Linux_Arm7 Sensor: <scratch>" +
                                 Shown("/1/measure/res/a.txt") + "\nTlZykUtil:    - Saving new package as: " +
                                 Shown(root_ + "/fw/Custom-14.2.3.dat") + "\n");

  const auto out = ReadFirmware(root_ + "/fw/Custom-14.2.3.dat");
  EXPECT_EQ(out.size(), 5u);
  EXPECT_EQ(EntryData(out, "script.xml"), kScriptAfterMeasure);
  EXPECT_EQ(EntryData(out, "data/12345-libA.so"), "ARM7 A bytes");
  EXPECT_EQ(EntryData(out, "data/12345-a.txt"), "resource");
  EXPECT_EQ(EntryData(out, "data/kernel"), "kernel bytes");
  EXPECT_EQ(EntryData(out, "zykPackages.xml"), UnifiedManifest(kMeasureEntry));
  EXPECT_EQ(ZykFixtures::ReadFile(fw), before) << "the source archive is only read";
  // Nothing from the unpacking may stay behind in the temporary folders after the run.
  EXPECT_TRUE(TempLeftovers().empty()) << "the unpacked package is removed";
  EXPECT_EQ(ZykFixtures::ReadFile(root_ + "/packages/measure/zyk_manifest.xml"), "not a manifest");
  // The decoy folder must still hold only the one file written above, so the run created nothing
  // in it.
  EXPECT_EQ(std::distance(fs::directory_iterator(zApi::SystemPath(root_ + "/packages/measure")), fs::directory_iterator()),
            1);
}

// A firmware archive and a package in a folder of 300 characters, past the 260 where functions without
// long-path support stop: unpacked, injected and written beside the archive.
TEST_F(TlZykUtil_Program, FilesInAFolderOfThreeHundredCharacters) {
  // Builds a folder path of exactly 300 characters. Segments of 36 characters are added while
  // fewer than 40 remain. Then one name of 'z's fills the rest: 300 - size - 1 characters plus its
  // slash. For example, with a 20-character root_, "/files" gives 26 and seven segments give 278,
  // so 21 'z's follow.
  std::string folder = root_ + "/files";
  while (folder.size() + 40 < 300) folder += "/Messreihe-0123456789-abcdefghijklmn";
  folder += "/" + std::string(300 - folder.size() - 1, 'z');
  fs::create_directories(zApi::SystemPath(folder));
  const std::string fw = folder + "/14.2.3.dat", pkg = folder + "/measure.tar";
  // The fixtures are built at their usual places and then moved, so only the injector itself has
  // to cope with the long path.
  fs::rename(zApi::SystemPath(Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"))), zApi::SystemPath(fw));
  fs::rename(zApi::SystemPath(Package("measure", kMeasureManifest, kMeasureFiles)), zApi::SystemPath(pkg));
  const auto r = RunConfig(Config("Custom", {fw}, {pkg}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The output lands in the same long folder, named from the prefix and the archive's file name.
  EXPECT_NE(r.out.find("Saving new package as: " + Shown(folder + "/Custom-14.2.3.dat")), std::string::npos) << r.out;
  EXPECT_EQ(EntryData(ReadFirmware(folder + "/Custom-14.2.3.dat"), "data/12345-libA.so"), "ARM7 A bytes");
}

TEST_F(TlZykUtil_Program, RemovalAndReAddingLeaveOneEntryMovedToTheEnd) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string measure = Package("measure", kMeasureManifest, kMeasureFiles);
  // A second package with one linux_arm7 library, so that removing Measure must leave Other's
  // entry and files in place.
  const std::string other =
      Package("other", Manifest("*", "Other", {{"linux_arm7", {{"ZykApp", "libB.so", "", ""}}}}), {{"libB.so", "B"}});
  // First run puts both packages into One-14.2.3.dat, which the later runs start from.
  ASSERT_EQ(RunConfig(Config("One", {fw}, {measure, other})).exitCode, 0);
  const std::string first = root_ + "/fw/One-14.2.3.dat";

  // The fourth Config argument lists package names to remove. Measure is removed and then added
  // back in the same run, so its entry follows Other's instead of keeping its place. The output
  // name stacks prefixes: Two-One-14.2.3.dat.
  const auto r = RunConfig(Config("Two", {first}, {measure}, {"Measure"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\n\n\tTlZykUtil: Remove Package: Measure\n"), std::string::npos) << r.out;
  const auto out = ReadFirmware(root_ + "/fw/Two-One-14.2.3.dat");
  const std::string otherEntry =
      "  <ZykApp name=\"Other\">\n    <File type=\"ZykApp\">\n      <Source>libB.so</Source>\n"
      "      <Destination />\n    </File>\n  </ZykApp>\n";
  EXPECT_EQ(EntryData(out, "zykPackages.xml"), UnifiedManifest(otherEntry + kMeasureEntry));
  const std::string script = EntryData(out, "script.xml");
  // Each destination must appear exactly once in the script: the first and last match are the same
  // position.
  for (const char* name : {"name=\"/user/libA.so\"", "name=\"/user/res/a.txt\"", "name=\"/user/libB.so\""})
    EXPECT_EQ(script.find(name), script.rfind(name)) << name << " once:\n" << script;
  EXPECT_EQ(CountEntries(out, "data/12345-libA.so"), 1u);
  // Kernel, script, package list and the three data files (libA, a.txt, libB), so no stale copy
  // survives the re-add.
  EXPECT_EQ(out.size(), 6u);

  // A name listed twice removes its package once.
  ASSERT_EQ(RunConfig(Config("Twice", {first}, {}, {"Measure", "Measure"})).exitCode, 0);
  EXPECT_EQ(EntryData(ReadFirmware(root_ + "/fw/Twice-One-14.2.3.dat"), "zykPackages.xml"),
            UnifiedManifest(otherEntry));

  // Adding again without removing replaces the entry as well.
  ASSERT_EQ(RunConfig(Config("Three", {first}, {measure})).exitCode, 0);
  EXPECT_EQ(EntryData(ReadFirmware(root_ + "/fw/Three-One-14.2.3.dat"), "zykPackages.xml"),
            UnifiedManifest(otherEntry + kMeasureEntry));
}

// Removal works from the package list already in the archive. A file without a Destination element
// is looked up as /user/ plus its source file name, here after a backslash. A listed file the
// script lacks is reported and skipped. An untyped file stays. Data still named by another script
// entry is kept.
TEST_F(TlZykUtil_Program, RemovalUsesTheSourceFileNameForEmptyDestinations) {
  // A package installed earlier: one file without Destination, one the script no longer lists, one
  // without type, one ExtLib; the firmware also uses the first file's bytes for an alias.
  const std::string unified =
      "<ZykAppPackage><BeVersion>14.2.3</BeVersion><Platform>linux_arm7</Platform><ZykApp name=\"Old\">"
      "<File type=\"ZykApp\"><Source>lib\\libOld.so</Source></File>"
      "<File type=\"zykapp\"><Source>libGone.so</Source><Destination/></File>"
      "<File><Source>libUntyped.so</Source><Destination>/user/libUntyped.so</Destination></File>"
      "<File type=\"ExtLib\"><Source>libExt.so</Source><Destination>/user/libExt.so</Destination></File>"
      "</ZykApp></ZykAppPackage>";
  const std::string script =
      "<Script><Version value=\"14.2.3\"/><File name=\"/boot/kernel\" source=\"data/kernel\"><Or><Eq "
      "property=\"Controller\" value=\"Vaskel\"/></Or></File>"
      "<File name=\"/user/libOld.so\" source=\"data/12345-libOld.so\"/>"
      "<File name=\"/user/alias.so\" source=\"data/12345-libOld.so\"/>"
      "<File name=\"/user/libUntyped.so\" source=\"data/12345-libUntyped.so\"/>"
      "<File name=\"/user/libExt.so\" source=\"data/12345-libExt.so\"/></Script>";
  const std::string fw = Firmware("14.2.3.dat", script,
                                  {{"zykPackages.xml", unified},
                                   {"data/12345-libOld.so", "old"},
                                   {"data/12345-libUntyped.so", "u"},
                                   {"data/12345-libExt.so", "e"}});
  const auto r = RunConfig(Config("R", {fw}, {}, {"Old"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The whole output is compared. The only skip line is for libGone, whose lowercase "zykapp" type
  // still made it a removal candidate.
  EXPECT_EQ(r.out, "\nTlZykUtil: Processing Archive: " + Shown(fw) + "\n\n\tTlZykUtil: Remove Package: Old\n" +
                       "Skipping File: /user/libGone.so - Not Found\nTlZykUtil:    - Saving new package as: " +
                       Shown(root_ + "/fw/R-14.2.3.dat") + "\n");
  const auto out = ReadFirmware(root_ + "/fw/R-14.2.3.dat");
  const std::string newScript = EntryData(out, "script.xml");
  // The libOld File element is gone while the alias pointing at the same data stays.
  EXPECT_EQ(newScript.find("/user/libOld.so"), std::string::npos) << newScript;
  EXPECT_NE(newScript.find("/user/alias.so"), std::string::npos);
  EXPECT_EQ(EntryData(out, "data/12345-libOld.so"), "old") << "the alias still uses the bytes";
  EXPECT_EQ(EntryData(out, "data/12345-libUntyped.so"), "u") << "no type: not removed";
  EXPECT_EQ(EntryData(out, "data/12345-libExt.so"), "e");
  EXPECT_NE(newScript.find("/user/libUntyped.so"), std::string::npos);
  // The Old entry is dropped from the package list, not just emptied.
  EXPECT_EQ(EntryData(out, "zykPackages.xml").find("Old"), std::string::npos);
}

// Adding FooBar replaces only the entry named exactly FooBar. Foo, a prefix of it, and the empty
// name stay untouched. The rewritten list spells self-closing elements with a space before "/>".
TEST_F(TlZykUtil_Program, PackageEntriesAreReplacedByExactName) {
  const std::string unified = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZykAppPackage><BeVersion>14.2.3</BeVersion>"
                              "<Platform>linux_arm7</Platform>"
                              "<ZykApp name=\"Foo\"/><ZykApp name=\"\"/><ZykApp name=\"FooBar\"/></ZykAppPackage>";
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"), {{"zykPackages.xml", unified}});
  const std::string fooBar = Package(
      "foobar", Manifest("*", "FooBar", {{"linux_arm7", {{"ZykApp", "libFB.so", "", ""}}}}), {{"libFB.so", "fb"}});
  ASSERT_EQ(RunConfig(Config("N", {fw}, {fooBar})).exitCode, 0);
  EXPECT_EQ(EntryData(ReadFirmware(root_ + "/fw/N-14.2.3.dat"), "zykPackages.xml"),
            UnifiedManifest("  <ZykApp name=\"Foo\" />\n  <ZykApp name=\"\" />\n  <ZykApp name=\"FooBar\">\n"
                            "    <File type=\"ZykApp\">\n      <Source>libFB.so</Source>\n      <Destination />\n"
                            "    </File>\n  </ZykApp>\n"));
}

TEST_F(TlZykUtil_Program, PlatformsDecideWhichFilesGoInAndAreRecorded) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  // A package offering only linux_arm64 files, which a Vaskel (linux_arm7) archive does not take.
  const std::string arm64Only =
      Package("arm64", Manifest("*", "Arm64", {{"linux_arm64", {{"ZykApp", "a.so", "", ""}}}}), {{"a.so", "a"}});
  const std::string extra = Package(
      "extra",
      Manifest("*", "Extra",
               {{"linux_arm7", {{"ZykApp", "x.so", "", ""}}}, {"linux_arm7_extra", {{"ZykApp", "y.so", "", ""}}}}),
      {{"x.so", "x"}, {"y.so", "y"}});

  // With nothing to inject, the run still succeeds, reports that no libraries were loaded and
  // writes no output archive.
  auto r = RunConfig(Config("P", {fw}, {arm64Only}), "linux_arm7");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "\nTlZykUtil: Processing Archive: " + Shown(fw) + "\nTlZykUtil:    - No libraries were loaded for: " + Shown(fw) + "\n");
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/P-14.2.3.dat")));

  r = RunConfig(Config("Q", {fw}, {extra}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto out = ReadFirmware(root_ + "/fw/Q-14.2.3.dat");
  EXPECT_EQ(EntryData(out, "data/12345-x.so"), "x");
  // Files listed under linux_arm7_extra are not injected into a linux_arm7 archive. EntryData
  // gives "<missing>" for an absent entry.
  EXPECT_EQ(EntryData(out, "data/12345-y.so"), "<missing>");
  const std::string unified = EntryData(out, "zykPackages.xml");
  EXPECT_NE(unified.find("x.so"), std::string::npos);
  // The package list records only files that went into the archive, so y.so must not appear.
  EXPECT_EQ(unified.find("y.so"), std::string::npos) << "only injected files are recorded:\n" << unified;
}

// The controller model in the archive's script picks the manifest platform. Orimb takes linux_arm7
// into /user. Lumen NX takes tlmax into /app_main/lib/linux_arm64. Tessor takes linux_arm64 into
// /user. The win files go into none of these.
TEST_F(TlZykUtil_Program, EachArchivePlatformTakesItsOwnFiles) {
  const std::string pkg =
      Package("multi",
              Manifest("*", "Multi",
                       {{"linux_arm7", {{"ZykApp", "arm7/lib7.so", "", ""}}},
                        {"tlmax", {{"ZykApp", "max/libMax.so", "", ""}}},
                        {"linux_arm64", {{"ZykApp", "arm64/lib64.so", "", ""}}},
                        {"win", {{"ZykApp", "win/w.dll", "w.dll", ""}}}}),
              {{"arm7/lib7.so", "7"}, {"max/libMax.so", "M"}, {"arm64/lib64.so", "6"}, {"win/w.dll", "W"}});
  struct Case {
    const char* model;
    std::string line, entry, destination;
  } cases[] = {
      {"Orimb", "TlZykUtil:    - Loaded file for Linux_Arm7 Sensor: <scratch>" + Shown("/1/multi/arm7/lib7.so"),
       "data/12345-lib7.so", "/user/lib7.so"},
      {"Lumen NX", "TlZykUtil:    - Loaded file for Linux Arm64 TlMax: <scratch>" + Shown("/1/multi/max/libMax.so"),
       "data/12345-libMax.so", "/app_main/lib/linux_arm64/libMax.so"},
      {"Tessor", "TlZykUtil:    - Loaded file for Linux Arm64 Sensor: <scratch>" + Shown("/1/multi/arm64/lib64.so"),
       "data/12345-lib64.so", "/user/lib64.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", c.model));
    const auto r = RunConfig(Config("P", {fw}, {pkg}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Index 2 skips the leading blank line and the Processing Archive line, leaving the single
    // Loaded line.
    EXPECT_EQ(Lines(Scrubbed(r.out)).at(2), c.line);
    const auto out = ReadFirmware(root_ + "/fw/P-14.2.3.dat");
    // Exactly one package file goes in per model: the other platforms' files stay out.
    EXPECT_EQ(out.size(), 4u) << "kernel, script, one file, package list";
    EXPECT_NE(EntryData(out, c.entry), "<missing>");
    EXPECT_NE(EntryData(out, "script.xml").find("name=\"" + c.destination + "\" source=\"" + c.entry + "\""),
              std::string::npos)
        << EntryData(out, "script.xml");
  }
}

// A manifest version of 13.0 against the archive's 14.2.3 drops the package with two error lines.
// The run still exits 0, and nothing is loaded or saved. The other tests use "*" as the version.
TEST_F(TlZykUtil_Program, VersionMismatchSkipsThePackage) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string old =
      Package("old", Manifest("13.0", "OldPkg", {{"linux_arm7", {{"ZykApp", "o.so", "", ""}}}}), {{"o.so", "o"}});
  const auto r = RunConfig(Config("V", {fw}, {old}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "TlZykUtil: ERROR - Version for Upgrade package != Zyk Package \n"
                   "TlZykUtil: ERROR - 14.2.3 != OldPkg(13.0)\n");
  EXPECT_EQ(r.out,
            "\nTlZykUtil: Processing Archive: " + Shown(fw) + "\nTlZykUtil:    - No libraries were loaded for: " + Shown(fw) + "\n");
}

// With no archives in the configuration, the .dat files of the pkg folder beside the program are
// processed. Of the files written here, only 0-base.dat and 14.2.3.dat are processed, in that
// order. The other names and the folder ending in .dat add no line to the output.
TEST_F(TlZykUtil_Program, DefaultStockPackagesComeFromThePkgFolder) {
  ZykFixtures::WriteFirmware(root_ + "/pkg/14.2.3.dat", Script("14.2.3", "Vaskel"), {{"data/kernel", "k"}});
  ZykFixtures::WriteFirmware(root_ + "/pkg/0-base.dat", Script("14.2.3", "Tessor"), {{"data/kernel", "k"}});
  for (const char* junk : {"15.0.dat", "14.txt", "14", "0-"}) ZykFixtures::WriteFile(root_ + "/pkg/" + junk, "junk");
  fs::create_directories(zApi::SystemPath(root_ + "/pkg/14.dir.dat"));

  const auto r = RunConfig(Config("D", {}, {}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string pkg = Slashed(root_) + "/pkg/";
  EXPECT_EQ(r.out, "TlZykUtil: No Stock packages specified. Using default stock images.\n\n"
                   "TlZykUtil: Processing Archive: " +
                       Shown(pkg + "0-base.dat") + "\nTlZykUtil:    - No libraries were loaded for: " +
                       Shown(pkg + "0-base.dat") + "\n\nTlZykUtil: Processing Archive: " + Shown(pkg + "14.2.3.dat") +
                       "\nTlZykUtil:    - No libraries were loaded for: " + Shown(pkg + "14.2.3.dat") + "\n");
}

// A relative --config path is taken from the program folder (app_), not the working folder. The
// broken file in work_ would otherwise fail the run. An absolute path is used as given.
TEST_F(TlZykUtil_Program, ARelativeConfigurationPathIsTheProgramFolders) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  ZykFixtures::WriteFile(work_ + "/update_config.xml", "<broken");
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("C", {fw}, {}));
  auto r = Inject({"--config", "update_config.xml"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ZykFixtures::WriteFile(root_ + "/elsewhere.xml", Config("C", {fw}, {}));
  r = Inject({"--config", root_ + "/elsewhere.xml"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Failures a user can cause say what and where, beside the status.
TEST_F(TlZykUtil_Program, FailuresNameTheFileAndTheReason) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  ZykFixtures::WriteFile(root_ + "/bad.xml", "<UpdatePackageConfig>\n  <OutputPrefix>\n</UpdatePackageConfig>\n");
  auto r = Inject({"--config", root_ + "/bad.xml"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(root_ + "/bad.xml: not well-formed XML at line 3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("status -993"), std::string::npos) << r.err;
  // Messages carry a source location, which must be relative to the repository and must not
  // contain the build's source folder.
  EXPECT_EQ(r.err.find(ZYK_SOURCE_DIR), std::string::npos) << "source locations are relative: " << r.err;
  // (A compiler cache that ignores prefix maps may hand out an object named from the build tree.)
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\((\.\./)?(Platform|Utilities)/[A-Za-z/]+\.cpp:[0-9]+\))")))
      << "relative to the repository: " << r.err;

  r = Inject({"--config", root_ + "/missing.xml"});
  EXPECT_NE(r.err.find(root_ + "/missing.xml: No such file or directory"), std::string::npos) << r.err;

  ZykFixtures::WriteFile(root_ + "/plain.dat", "just some bytes, no container at all");
  // The archive-and-manifest mode rejects a plain file that is not a firmware container, naming
  // the path.
  r = Inject({"--archive", root_ + "/plain.dat", "--manifest", root_ + "/m.xml"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("Invalid Archive Path: " + Shown(root_ + "/plain.dat") + ": not a firmware container"), std::string::npos)
      << r.err;
  // A manifest path whose folder does not exist fails at writing. The message keeps the system's
  // reason and a negative status.
  r = Inject({"--archive", fw, "--manifest", root_ + "/missing/m.xml"});
  EXPECT_NE(r.err.find("cannot write " + Shown(root_ + "/missing/m.xml") + ": No such file or directory"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("failed with status -"), std::string::npos) << "the status stays: " << r.err;
  fs::create_directories(zApi::SystemPath(root_ + "/folder"));
  // A folder given as the archive fails with its own reason, distinct from the plain-file case.
  r = Inject({"--archive", root_ + "/folder", "--manifest", root_ + "/m.xml"});
  EXPECT_NE(r.err.find("Invalid Archive Path: " + Shown(root_ + "/folder") + ": not a host folder"), std::string::npos) << r.err;
}

// A package file that is not there: the unpacker's own reason comes before the injector's lines, and
// the run's last line leads with the reason, the internal origin and status after it.
TEST_F(TlZykUtil_Program, AMissingPackageSaysWhyBeforeTheStatuses) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const auto r = RunConfig(Config("M", {fw}, {root_ + "/missing.tar"}));
  EXPECT_NE(r.exitCode, 0);
  const size_t unpacker = r.err.find("tar: cannot open ");
  ASSERT_NE(unpacker, std::string::npos) << r.err;
  // The unpacker's message must come before the injector's "Failed to untar" line.
  EXPECT_LT(unpacker, r.err.find("TlZykUtil: Failed to untar: ")) << r.err;
  const size_t last = r.err.rfind("TlZykUtil: Failed updating upgrade packages using configuration file: ");
  ASSERT_NE(last, std::string::npos) << r.err;
  // Only the last summary line is checked: it runs from the final match to the next newline.
  const std::string line = r.err.substr(last, r.err.find('\n', last) - last);
  EXPECT_NE(line.find(" Error: cannot unpack " + Shown(root_ + "/missing.tar")), std::string::npos) << line;
  EXPECT_NE(line.find("(TlZykUtil_Untar_ZykApp failed with status "), std::string::npos) << line;
}

// Empty strings in the package list are skipped. A folder holding a zyk_manifest.xml is used as an
// unpacked package, so its files are loaded from where they are, with no scratch copy.
TEST_F(TlZykUtil_Program, EmptyPackageEntriesAreSkippedAndFoldersReadInPlace) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string folder = root_ + "/unpacked";
  ZykFixtures::WriteFile(folder + "/zyk_manifest.xml",
                         Manifest("*", "Folder", {{"linux_arm7", {{"ZykApp", "libF.so", "/user/f/libF.so", ""}}}}));
  ZykFixtures::WriteFile(folder + "/libF.so", "F");
  const auto r = RunConfig(Config("E", {fw}, {"", folder, ""}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Loaded file for Linux_Arm7 Sensor: " + Shown(folder + "/libF.so")), std::string::npos) << r.out;
  EXPECT_EQ(EntryData(ReadFirmware(root_ + "/fw/E-14.2.3.dat"), "data/12345-libF.so"), "F");
}

} // namespace
