// The failure stacks of the configuration mode: each level writes its line, the run its summary.
#include <filesystem>
#include <regex>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;

namespace {

// errLines are the expected lines of scrubbed standard error, innermost failure first. All but the
// last are compared exactly. The last must start with its entry and also contain errorText.
struct StackCase {
  const char* name;
  std::vector<std::string> errLines; // the last one is the start of the run line
  std::string errorText;             // held by the run line
};

class TlZykUtil_FailureStacks : public TlZykUtil_Program {
protected:
  // Every failed run must exit 1, match the line count and leave no temporary leftovers.
  void Expect(const ZykFixtures::RunResult& r, const StackCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = Lines(Scrubbed(r.err));
    ASSERT_EQ(lines.size(), c.errLines.size()) << r.err;
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], c.errLines[i]);
    EXPECT_EQ(lines.back().rfind(c.errLines.back(), 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(c.errorText), std::string::npos) << lines.back();
    EXPECT_TRUE(TempLeftovers().empty());
  }
};

// The outermost line. The expected runs all report the configuration file as update_config.xml.
const std::string kRunLine =
    "TlZykUtil: Failed updating upgrade packages using configuration file: update_config.xml Error: ";

TEST_F(TlZykUtil_FailureStacks, EachLevelWritesItsLine) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  // The File element has no Source, so the failure comes from loading the platform files. Only the
  // function's name is checked.
  const std::string noSource = Package("nosource",
                                       "<ZykAppPackage><BeVersion>*</BeVersion><ZykApp name=\"N\"><Platform "
                                       "name=\"linux_arm7\"><File type=\"ZykApp\"><Destination/></File>"
                                       "</Platform></ZykApp></ZykAppPackage>",
                                       {});
  // The manifest lies only inside a subfolder of the tar, so it is not found at the top.
  const std::string nested = root_ + "/packages/nested.tar";
  ZykFixtures::WriteTar(nested, {{"nested/zyk_manifest.xml", kMeasureManifest}});
  const std::string measure = Package("measure", kMeasureManifest, kMeasureFiles);
  const std::string pkgFolderMissing = "TlZykUtil: Failed finding stock packages.";
  // The folder searched by default lies beside the program's folder, and the message names it.
  const std::string searchedPkg = "Could not find any packages to process in " + Shown(Slashed(root_) + "/pkg") + " (";
  std::string noPrefix = Config("X", {fw}, {measure});
  // Removes the OutputPrefix element completely. This works only while Config writes it exactly as
  // "<OutputPrefix>X</OutputPrefix>".
  noPrefix.erase(noPrefix.find("<OutputPrefix>"), std::string("<OutputPrefix>X</OutputPrefix>").size());

  struct Run {
    StackCase c;
    std::string config;
  } runs[] = {
      {{"unknown package to remove",
        {"TlZykUtil: Failed injecting files into upgrade package.", "TlZykUtil: Failed process upgrade package.",
         kRunLine},
        "Package Nope not found in archive"},
       Config("X", {fw}, {}, {"Nope"})},
      {{"file without Source",
        {"TlZykUtil: Failed to load zykapp platform files.",
         "TlZykUtil: Failed to load zyk manifest file from zyk package(s).", kRunLine},
        "TlZykUtil_Load_ZykPkg_Files"},
       Config("X", {fw}, {noSource})},
      {{"manifest not at the top",
        {"TlZykUtil: Failed to load zyk manifest file from zyk package(s).", kRunLine},
        "zyk_manifest.xml not found in package: " + Shown(nested)},
       Config("X", {fw}, {nested})},
      {{"no archive",
        {"TlZykUtil: Failed injecting files into upgrade package.", "TlZykUtil: Failed process upgrade package.",
         kRunLine},
        "Invalid Archive Path: " + Shown(root_ + "/packages/measure.tar")},
       Config("X", {root_ + "/packages/measure.tar"}, {})},
      {{"no such target",
        {"TlZykUtil: Failed injecting files into upgrade package.", "TlZykUtil: Failed process upgrade package.",
         kRunLine},
        "Path not found: " + Shown(root_ + "/nothing.dat")},
       Config("X", {root_ + "/nothing.dat"}, {})},
      {{"output prefix with a separator",
        {"TlZykUtil: Failed to load config file.", kRunLine},
        "Invalid OutputPrefix: a/b"},
       Config("a/b", {fw}, {measure})},
      {{"no output prefix", {"TlZykUtil: Failed to load config file.", kRunLine}, "Missing element OutputPrefix"},
       noPrefix},
      {{"output prefix with ..", {"TlZykUtil: Failed to load config file.", kRunLine}, "Invalid OutputPrefix: .."},
       Config("..", {fw}, {measure})},
      {{"output prefix with NUL", {kRunLine}, "TlZykUtil_Run"}, Config("a&#0;/../../x", {fw}, {measure})},
      {{"over-long output prefix", {"TlZykUtil: Failed to load config file.", kRunLine}, "TlZykUtil_Load_Config"},
       Config(std::string(256, 'p'), {fw}, {measure})},
      {{"over-long stock path", {"TlZykUtil: Failed to load config file.", kRunLine}, "TlZykUtil_Load_Config"},
       Config("X", {"/" + std::string(511, 's')}, {})},
      {{"no stock package",
        {pkgFolderMissing, "TlZykUtil: Could not find any packages to process.",
         "TlZykUtil: Failed to load config file.", kRunLine},
        searchedPkg},
       Config("X", {}, {})},
  };
  // With no pkg folder, the default search for stock packages fails. That is the four-line stack
  // of "no stock package".
  fs::remove_all(zApi::SystemPath(root_ + "/pkg"));
  for (const Run& run : runs) Expect(RunConfig(run.config), run.c);
  // None of the failed runs wrote an output. Apart from lock files, the firmware folder still
  // holds only the stock package.
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/X-14.2.3.dat")));
  for (const auto& entry : fs::directory_iterator(zApi::SystemPath(root_ + "/fw"))) {
    if (IsLockFile(zApi::PathText(entry.path().filename()))) continue;
    EXPECT_EQ(entry.path().filename(), "14.2.3.dat") << "nothing written beside the stock package";
  }

  // With an empty pkg folder the search itself succeeds.
  fs::create_directories(zApi::SystemPath(root_ + "/pkg"));
  const auto r = RunConfig(Config("X", {}, {}));
  EXPECT_EQ(r.out, "TlZykUtil: No Stock packages specified. Using default stock images.\n");
  Expect(r, {"empty pkg folder",
             {"TlZykUtil: Could not find any packages to process.", "TlZykUtil: Failed to load config file.", kRunLine},
             searchedPkg});

  // A missing configuration file produces only the run line.
  Expect(Inject({"--config", "missing.xml"}),
         {"no configuration file",
          {"TlZykUtil: Failed updating upgrade packages using configuration file: missing.xml Error: "},
          "TlZykUtil_Run"});
}

TEST_F(TlZykUtil_FailureStacks, AFailingUnpackerStopsTheRun) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string measure = Package("measure", kMeasureManifest, kMeasureFiles);
  // A fake unpacker placed in app_ that exits with 2. The failure stack then includes the
  // unpacker's result line.
  const std::string tar = ZykFixtures::FakeProgram(app_, "tar", "#!/bin/sh\nexit 2\n");
  Expect(RunConfig(Config("X", {fw}, {measure})),
         {"unpacker exits with 2",
          {"TlZykUtil: Failed to untar: " + Shown(measure), "TlZykUtil: Result: 2",
           "TlZykUtil: Failed to load zyk manifest file from zyk package(s).", kRunLine},
          "TlZykUtil_Untar_ZykApp"});

  // An unpacker the system will not start: its words and number (EACCES here, ERROR_BAD_EXE_FORMAT on
  // Windows), not a failed unpacking.
  ZykFixtures::MakeUnstartable(tar);
  const auto r = RunConfig(Config("X", {fw}, {measure}));
  Expect(r, {"unpacker does not start",
             {"TlZykUtil: Failed to load zyk manifest file from zyk package(s).", kRunLine},
             "Cannot run the unpacker " + Shown(app_ + "/" + ZykFixtures::ProgramName("tar")) + ": "});
  // The message must carry the system's reason and number: errno 13 on POSIX or error 193 on
  // Windows.
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(Cannot run the unpacker .*: [^ ].* \((errno 13|error 193)\))")))
      << r.err;
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/X-14.2.3.dat")));
}

// Without its unpacker beside it the injector unpacks nothing: a "tar" elsewhere, found by the
// system's search (on Windows the current folder comes first), could be anyone's.
TEST_F(TlZykUtil_FailureStacks, AMissingUnpackerIsNotLookedForElsewhere) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string measure = Package("measure", kMeasureManifest, kMeasureFiles);
  // The unpacker beside the injector is removed, and a working one is put in work_. The run must
  // still fail with the missing-unpacker message.
  fs::remove(zApi::SystemPath(app_ + "/" + ZykFixtures::ProgramName("tar")));
  ZykFixtures::FakeProgram(work_, "tar", "#!/bin/sh\nexit 0\n");
  const auto r = RunConfig(Config("X", {fw}, {measure}));
  Expect(r, {"no unpacker beside the injector",
             {"TlZykUtil: Failed to load zyk manifest file from zyk package(s).", kRunLine},
             "The unpacker is missing: " + Shown(app_ + "/" + ZykFixtures::ProgramName("tar")) +
                 " must lie beside TlZykUtil"});
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/X-14.2.3.dat")));
}

// The first target is written before the second fails. b's script is given inline, without the
// model argument used for a, and the run reports that no platform could be determined for it.
TEST_F(TlZykUtil_FailureStacks, TargetsBeforeAFailureStayWritten) {
  const std::string a = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string b = Firmware("14.9.dat", "<Script><File name=\"x\"/></Script>");
  const std::string measure = Package("measure", kMeasureManifest, kMeasureFiles);
  const auto r = RunConfig(Config("W", {a, b}, {measure}));
  Expect(r, {"second target has no platform",
             {"TlZykUtil: Failed injecting files into upgrade package.", "TlZykUtil: Failed process upgrade package.",
              kRunLine},
             "Could not determine platform"});
  EXPECT_TRUE(fs::exists(zApi::SystemPath(root_ + "/fw/W-14.2.3.dat")));
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/W-14.9.dat")));
}

TEST_F(TlZykUtil_FailureStacks, AFailedSaveLeavesNoFile) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string measure = Package("measure", kMeasureManifest, kMeasureFiles);
  // A folder takes the output's name, so saving the injected package there fails.
  fs::create_directories(zApi::SystemPath(root_ + "/fw/S-14.2.3.dat"));
  Expect(RunConfig(Config("S", {fw}, {measure})), {"output path is a folder",
                                                   {"TlZykUtil: Failed injecting files into upgrade package.",
                                                    "TlZykUtil: Failed process upgrade package.", kRunLine},
                                                   "cannot write " + Shown(root_ + "/fw/S-14.2.3.dat") + ": Is a directory"});
  EXPECT_TRUE(fs::is_directory(zApi::SystemPath(root_ + "/fw/S-14.2.3.dat")));
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(zApi::SystemPath(root_ + "/fw")))
    files += !IsLockFile(zApi::PathText(entry.path().filename()));
  // Not counting lock files, the two entries are the stock 14.2.3.dat and the S-14.2.3.dat folder.
  EXPECT_EQ(files, 2u) << "no temporary file beside the target";
}

} // namespace
