// The manager driving the real injector: load a firmware container, add a package, run, load the
// result, then remove the package again.
#include <ZykFixtures.h>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>

#include "ManagerFakes.h"
#include "SystemPorts.h"

namespace {

namespace fs = std::filesystem;
using namespace TlAddOnTests;
using ::testing::ElementsAre;

// When ZYK_BIN_DIR is set, it names the folder with the built programs. Otherwise the fixtures'
// program folder is used.
std::string BinDir() {
  if (const char* dir = std::getenv("ZYK_BIN_DIR")) return dir;
  return ZykFixtures::ProgramFolder();
}

const std::string kScript = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Script>\n  <Version value=\"14.2.3\" />\n"
                            "  <File name=\"/boot/kernel\" source=\"data/kernel\">\n    <Or>\n"
                            "      <Eq property=\"Controller\" value=\"Vaskel\" />\n    </Or>\n  </File>\n</Script>\n";

// This manifest describes tool Measure for linux_arm7. Its library goes to /usr/lib/tools, and the
// dependency has no destination. The tests edit copies of this text for the tool name and
// platform.
const std::string kMeasure = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage><BeVersion>14.2.3</BeVersion>"
                             "<ZykApp name=\"Measure\"><Platform name=\"linux_arm7\">"
                             "<File type=\"ZykApp\" version=\"1.0.0.0\"><Source>lib/libMeasure.so</Source>"
                             "<Destination>/usr/lib/tools</Destination></File>"
                             "<File type=\"ExtLib\" version=\"4.5\"><Source>lib/libdep.so</Source><Destination/></File>"
                             "</Platform></ZykApp></ZykAppPackage>\n";

class TlAddOn_InjectorRun : public ::testing::Test {
protected:
  // Each test gets its own temporary root, holding the application folder with the injector and
  // its tar program, a firmware container and a three-member package.
  void SetUp() override {
    root_ = ZykFixtures::MakeTempFolder("tladdon-e2e");
    app_ = root_ + "/TlAddOn";
    fs::create_directories(zApi::SystemPath(app_));
    fs::create_directories(zApi::SystemPath(root_ + "/pkg"));
    fs::create_directories(zApi::SystemPath(root_ + "/fw"));
    for (const std::string name : {"TlZykUtil", "tar"}) // the injector's own unpacker goes with it
      fs::copy_file(zApi::SystemPath(BinDir() + "/" + ZykFixtures::ProgramName(name)), zApi::SystemPath(app_ + "/" + ZykFixtures::ProgramName(name)));
    firmware_ = root_ + "/fw/14.2.3-sample.dat";
    ZykFixtures::WriteFirmware(firmware_, kScript, {{"data/kernel", "kernel image"}});
    package_ = root_ + "/Measure.tar";
    ZykFixtures::WriteTar(package_, {{"zyk_manifest.xml", kMeasure},
                                     {"lib/libMeasure.so", "measure library"},
                                     {"lib/libdep.so", "dependency"}});
    // The view, pickers and boxes are fakes, but the runner is SpawnRunner, so the real injector
    // runs. The queued jobs are carried out by the test's RunAll calls.
    dlg_ = std::make_unique<CBoxwrightDlg>(ManagerPorts{view_, pickers_, boxes_, runner_, clock_, executor_},
                                           ManagerEnvironment{app_, app_ + "/Default.ini"});
    dlg_->OnInitDialog();
  }
  void TearDown() override {
    dlg_.reset();
    fs::remove_all(zApi::SystemPath(root_));
  }
  // Queues the file the picker will return, clicks Load, then runs the queued jobs, so their
  // completions reach the dialog before any assertion.
  void Load(const std::string& firmware) {
    pickers_.files.push_back({firmware});
    dlg_->OnBnClickedLoadSource();
    executor_.RunAll();
  }
  // Log() keeps the newest line at index 0.
  std::string LastLog() const { return dlg_->Log().at(0).col[kLogText]; }

  std::string root_, app_, firmware_, package_;
  FakeView view_;
  FakePickers pickers_;
  FakeBoxes boxes_;
  SpawnRunner runner_;
  FixedClock clock_;
  QueuedExecutor executor_;
  std::unique_ptr<CBoxwrightDlg> dlg_;
};

TEST_F(TlAddOn_InjectorRun, AddsAndRemovesAPackageThroughTheInjector) {
  Load(firmware_);
  ASSERT_EQ(LastLog(), "Firmware file loaded successfully.") << ZykFixtures::ReadFile(app_ + "/uniMani.xml");
  EXPECT_EQ(dlg_->Controls().versionLabel, "14.2.3");
  EXPECT_TRUE(dlg_->Tools().empty());

  pickers_.files.push_back({package_});
  dlg_->OnBnClickedAddToolPackages();
  ASSERT_EQ(dlg_->Tools().size(), 1u);
  EXPECT_EQ(dlg_->Dependencies().at(0).col[kDepName], "libdep.so"); // the file's name, without its folder
  // Double-clicking the name column checks the new tool, so the run installs it.
  dlg_->OnToolListDoubleClick(0, kToolName);
  dlg_->OnBnClickedRun();
  executor_.RunAll();
  EXPECT_THAT(boxes_.shown, ElementsAre("Firmware file was created successfully."));
  // The output lies beside the input and is named with the default prefix and a dash:
  // 14.2.3-sample.dat becomes NewCustom-14.2.3-sample.dat.
  const std::string output = root_ + "/fw/NewCustom-14.2.3-sample.dat";
  ASSERT_TRUE(fs::exists(zApi::SystemPath(output)));
  EXPECT_EQ(LastLog(), "Written: " + output);
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(output), "data/12345-libMeasure.so"), "measure library");

  // The result lists the package as installed; unchecking it removes it in the next run.
  dlg_->OnBnClickedReset();
  Load(output);
  // Reloading the result finds Measure already installed, with the source column reading FW File,
  // and it starts checked.
  ASSERT_EQ(LastLog(), "Firmware file loaded successfully - existing tool packages found.");
  ASSERT_EQ(dlg_->Tools().size(), 1u);
  EXPECT_EQ(dlg_->Tools()[0].col[kToolName], "Measure");
  EXPECT_EQ(dlg_->Tools()[0].col[kToolSource], "FW File");
  EXPECT_TRUE(dlg_->Tools()[0].checked);
  dlg_->OnToolListDoubleClick(0, kToolName);
  // With prefix Bare, the second output is Bare-NewCustom-14.2.3-sample.dat, and the first output
  // stays in place.
  dlg_->SetPrefixText("Bare");
  boxes_.shown.clear();
  dlg_->OnBnClickedRun();
  executor_.RunAll();
  EXPECT_THAT(boxes_.shown, ElementsAre("Firmware file was created successfully."));
  const std::string stripped = root_ + "/fw/Bare-NewCustom-14.2.3-sample.dat";
  ASSERT_TRUE(fs::exists(zApi::SystemPath(stripped)));
  // Zero entries under the library's container name show that the unchecked package was removed.
  EXPECT_EQ(ZykFixtures::CountEntries(ZykFixtures::ReadFirmware(stripped), "data/12345-libMeasure.so"), 0u);
  Load(stripped);
  EXPECT_TRUE(dlg_->Tools().empty());
}

// The message box names TlZykUtil, and the log also keeps the injector's own lines with the file's
// path.
TEST_F(TlAddOn_InjectorRun, ABrokenContainerIsReportedAndNothingIsListed) {
  const std::string broken = root_ + "/fw/14.9.9-broken.dat";
  ZykFixtures::WriteFile(broken, "not a container");
  Load(broken);
  EXPECT_THAT(boxes_.shown, ElementsAre("Error : Fail to load firmware file\n(Check TlZykUtil.exe)"));
  EXPECT_TRUE(dlg_->Controls().firmwareEdit.empty());
  EXPECT_EQ(dlg_->Controls().versionLabel, "Not Loaded");
  // The injector's own line says why, after the dialog's texts.
  const std::string cause = dlg_->Log().at(0).col[kLogText];
  EXPECT_NE(cause.find("TlZykUtil: Failed to extract manifest file."), std::string::npos) << cause;
  const std::string shown = zApi::PathText(zApi::SystemPath(broken).make_preferred()); // the system's separator
  EXPECT_NE(cause.find(shown + ": not a firmware container"), std::string::npos) << cause;
  EXPECT_EQ(dlg_->Log().at(1).col[kLogText], "Fail to load firmware file\n(Check TlZykUtil.exe)");
  EXPECT_EQ(dlg_->Log().at(2).col[kLogText], "Fail to run TlZykUtil.");
}

// Packages written by other tar writers: the manager lists the tool that the injector then installs.
TEST_F(TlAddOn_InjectorRun, TheManagerReadsTheManifestTheInjectorInstalls) {
  // This is a manifest that names the tool Smuggled, wrapped as a whole tar member so it can be
  // hidden inside another member's data.
  std::string smuggled = kMeasure;
  smuggled.replace(smuggled.find("\"Measure\""), 9, "\"Smuggled\"");
  const std::string hidden = TarMember("zyk_manifest.xml", smuggled);
  // A 12-byte base-256 size field: 0x80 marks it, and the hidden member's size sits in the last
  // two bytes, e.g. 1536 gives 0x06 and 0x00. The size must stay below 65536.
  std::string base256(12, '\0');
  base256[0] = static_cast<char>(0x80);
  base256[10] = static_cast<char>(hidden.size() >> 8);
  base256[11] = static_cast<char>(hidden.size() & 0xFF);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"pax", TarMember("./PaxHeaders/zyk_manifest.xml", PaxRecord("mtime", "1700000000.25"), 'x') +
                  TarMember("zyk_manifest.xml", kMeasure) + TarMember("lib/libMeasure.so", "measure library") +
                  TarMember("lib/libdep.so", "dependency")},
      {"base-256 size", TarMember("lib/libMeasure.so", hidden, '0', base256) + TarMember("lib/libdep.so", "dependency") +
                            TarMember("zyk_manifest.xml", kMeasure)},
  };
  // In both cases only Measure may be listed, before and after the run. The pax header must not
  // count as a member, and the base-256 size must carry the walk over the hidden Smuggled
  // manifest.
  for (const Case& c : cases) {
    const std::string package = root_ + "/Other.tar";
    ZykFixtures::WriteFile(package, c.bytes + TarEnd());
    dlg_->OnBnClickedReset();
    Load(firmware_);
    pickers_.files.push_back({package});
    dlg_->OnBnClickedAddToolPackages();
    ASSERT_EQ(dlg_->Tools().size(), 1u) << c.what;
    EXPECT_EQ(dlg_->Tools()[0].col[kToolName], "Measure") << c.what;
    dlg_->OnToolListDoubleClick(0, kToolName);
    // The first letter of the case name picks the prefix, Out1 for pax and Out2 for base-256, so
    // the two outputs get different names.
    dlg_->SetPrefixText(std::string("Out") + (c.what[0] == 'p' ? "1" : "2"));
    dlg_->OnBnClickedRun();
    executor_.RunAll();
    const std::string output = root_ + "/fw/" + dlg_->Controls().prefixEdit + "-14.2.3-sample.dat";
    ASSERT_EQ(LastLog(), "Written: " + output) << c.what;
    dlg_->OnBnClickedReset();
    Load(output);
    ASSERT_EQ(dlg_->Tools().size(), 1u) << c.what;
    EXPECT_EQ(dlg_->Tools()[0].col[kToolName], "Measure") << c.what;
    // Both cases write Other.tar, so the folder it was unpacked into is removed before the next
    // case.
    fs::remove_all(zApi::SystemPath(root_ + "/Other")); // the injector's unpacked copy
  }
}

// A package for another platform than the firmware's: the injector ends well and writes nothing.
TEST_F(TlAddOn_InjectorRun, ARunThatWritesNothingIsAFailureWithTheInjectorsReason) {
  // The ten characters linux_arm7 become linux_arm64, so the package targets a platform other than
  // the firmware's.
  std::string arm64 = kMeasure;
  arm64.replace(arm64.find("linux_arm7"), 10, "linux_arm64");
  const std::string other = root_ + "/Arm64.tar";
  ZykFixtures::WriteTar(other, {{"zyk_manifest.xml", arm64}, {"lib/libMeasure.so", "m"}, {"lib/libdep.so", "d"}});
  Load(firmware_);
  pickers_.files.push_back({other});
  dlg_->OnBnClickedAddToolPackages();
  dlg_->OnToolListDoubleClick(0, kToolName);
  boxes_.shown.clear();
  dlg_->OnBnClickedRun();
  executor_.RunAll();
  // The run is reported as a failure in two message boxes, in this order, and no output file is
  // left.
  EXPECT_THAT(boxes_.shown, ElementsAre("Fail to create firmware file.", "Error : Fail to excute TlZykUtil for new firmware."));
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/fw/NewCustom-14.2.3-sample.dat")));
  // The injector shows the path in the system's form.
  EXPECT_EQ(LastLog(), "TlZykUtil:    - No libraries were loaded for: " + zApi::PathText(zApi::SystemPath(firmware_).make_preferred()));
}

} // namespace
