// The dialog's core over fake ports: log, developer controls, packages, modes, the run refusals, the
// update configuration and the injector runs.
#include <ZykFixtures.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>
#include <pugixml.hpp>

#include "ManagerFakes.h"

namespace {

namespace fs = std::filesystem;
using namespace TlAddOnTests;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// "TlZykUtil", with the system's suffix for programs.
const std::string kInjector = CBoxwrightDlg::kInjectorName;
// A prefix the configuration file must escape.
const char* const kPrefix = ZykFixtures::kNameToEscape;

// Each test gets its own harness, so a fresh temporary folder and dialog; cases that need several
// clean dialogs build local harnesses instead.
class TlAddOn_Manager : public ::testing::Test {
protected:
  ManagerHarness h;
  CBoxwrightDlg& dlg() { return *h.dlg; }
  // Adds packages through the file dialog.
  void Add(const std::vector<std::string>& paths) {
    // The answer is queued before the click, since the dialog takes it from the picker during
    // OnBnClickedAddToolPackages.
    h.pickers.files.push_back(paths);
    dlg().OnBnClickedAddToolPackages();
  }
  std::vector<std::string> ToolNames() {
    std::vector<std::string> names;
    // Names in row order, which is the order the rows were added.
    for (const ToolItem& t : dlg().Tools()) names.push_back(t.col[kToolName]);
    return names;
  }
  // The dialog writes the configuration into its current folder, which is the harness folder.
  std::string ConfigPath() { return h.folder + "/update_config.xml"; }
};

TEST_F(TlAddOn_Manager, StartsReady) {
  // The harness has already called OnInitDialog, so these are the controls after start-up.
  const DialogControls& c = dlg().Controls();
  EXPECT_EQ(c.title, "TlPryx Add-on Tool Manager");
  EXPECT_EQ(c.versionLabel, "Not Loaded");
  EXPECT_EQ(c.prefixEdit, "NewCustom");
  EXPECT_EQ(c.sourceCaption, "TlPryx Firmware");
  EXPECT_TRUE(c.firmwareRadio && c.showFirmwareEdit && c.showFirmwareButton && c.showPrefix && c.buttonsEnabled);
  EXPECT_FALSE(c.showFolderEdit || c.showFolderButton || c.showSelectZykUtil || c.showInjectorEdit ||
               c.showCommandEdit || c.showRemove || c.busyShown);
  // At level 0 the injector is the one in the current folder.
  EXPECT_EQ(dlg().InjectorPath(), h.folder + "/" + kInjector);
  EXPECT_EQ(dlg().InjectorFolder(), h.folder);
  EXPECT_EQ(dlg().SourceLabel(), "FW File");
  ASSERT_EQ(dlg().Log().size(), 1u);
  // The time column comes from FixedClock's 9, 5, 7, padded to two digits; the last column is the
  // kind.
  EXPECT_EQ(dlg().Log()[0].col, (std::array<std::string, 4>{"09:05:07", "Program Ready", "Information", "0"}));
}

TEST_F(TlAddOn_Manager, LogKindsLevelsAndBoxes) {
  struct Case {
    int kind;
    std::string type;
    std::string box;
  } cases[] = {{0, "Information", "Inf : text"}, {1, "Warning", "Warning : text"}, {2, "Error", "Error : text"},
               {3, "Information", "text"}};
  // Kinds 0 to 2 prefix the box text by their level; kind 3 is logged as Information, yet its box
  // carries the bare text.
  for (const Case& c : cases) {
    h.boxes.shown.clear();
    dlg().AddLog("text", 0, c.kind, true);
    EXPECT_EQ(dlg().Log()[0].col[kLogType], c.type);
    EXPECT_EQ(dlg().Log()[0].col[kLogKind], std::to_string(c.kind));
    EXPECT_THAT(h.boxes.shown, ElementsAre(c.box));
  }
  // The time is formatted as given, without range checks: a minute of -1 prints as "-1".
  h.clock.now = {23, -1, 0};
  dlg().AddLog("late", 0, 0, false);
  EXPECT_EQ(dlg().Log()[0].col[kLogTime], "23:-1:00");
  // Level 1 shows only in developer mode.
  dlg().AddLog("hidden", 1, 0, false);
  // At level 0 the level-1 row is dropped, so the newest row is still "late".
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "late");
  dlg().OnBnClickedClearLog();
  EXPECT_TRUE(dlg().Log().empty());
}

TEST_F(TlAddOn_Manager, DeveloperControlsCycleOnVersionDoubleClicks) {
  // Levels 1 and 2 take the injector from the path in this settings file.
  ZykFixtures::WriteFile(h.folder + "/Default.ini", "[main]\nzykutilpath = /opt/tools/TlZykUtil\n");
  struct Step {
    int level;
    bool selectButton, injectorEdit, commandEdit, remove;
    std::string injector;
  } steps[] = {
      {1, true, false, true, true, "/opt/tools/TlZykUtil"},
      {2, true, true, false, true, "/opt/tools/TlZykUtil"},
      {0, false, false, false, false, h.folder + "/" + kInjector},
      {1, true, false, true, true, "/opt/tools/TlZykUtil"}, // a fourth double click is the first again
  };
  // Each double click steps the level 0, 1, 2, 0; levels 1 and 2 use the settings' injector, level
  // 0 returns to the current folder's, and the injector folder is the text before the last slash.
  for (const Step& s : steps) {
    dlg().OnStnDblClickVersion();
    const DialogControls& c = dlg().Controls();
    EXPECT_EQ(dlg().LogLevel(), s.level);
    EXPECT_EQ(c.showSelectZykUtil, s.selectButton);
    EXPECT_EQ(c.showInjectorEdit, s.injectorEdit);
    EXPECT_EQ(c.showCommandEdit, s.commandEdit);
    EXPECT_EQ(c.showRemove, s.remove);
    EXPECT_EQ(dlg().InjectorPath(), s.injector);
    EXPECT_EQ(c.injectorEdit, s.injector);
    EXPECT_EQ(dlg().InjectorFolder(), s.injector.substr(0, s.injector.rfind('/')));
  }
  // The loop ends at level 1, so level-1 rows now reach the log.
  dlg().AddLog("shown at level 1", 1, 0, false);
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "shown at level 1");
}

TEST_F(TlAddOn_Manager, AddsPackagesAndCountsOutcomes) {
  const std::string measure = h.Package("Measure.tar", PackageManifest("14.2", "Measure"));
  const std::string noVersion = h.Package("Bare.tar", PackageManifest("", "Bare"));
  const std::string broken = h.Package("Broken.tar", "<ZykAppPackage><ZykApp name=");
  fs::create_directories(zApi::SystemPath(h.folder + "/packages/other"));
  const std::string noXml = h.folder + "/packages/other/Empty.tar";
  ZykFixtures::WriteTar(noXml, {{"readme.txt", "no manifest"}});
  // Level 1 lets the per-package messages, such as the missing version, reach the log.
  dlg().OnStnDblClickVersion(); // level-1 messages too
  // Five paths, yet 1 + 3 below covers only four: the .txt path appears in neither count.
  Add({measure, noVersion, broken, noXml, h.folder + "/packages/notes.txt"});

  EXPECT_THAT(ToolNames(), ElementsAre("Measure", "Bare"));
  EXPECT_TRUE(h.Logged("Bare have no version information."));
  // Logged for the broken manifest; "Cannot find xml file" comes from the archive holding only
  // readme.txt.
  EXPECT_TRUE(h.Logged("failed to load XML file."));
  EXPECT_TRUE(h.Logged("Cannot find xml file"));
  // The broken manifest made no row, so it counts as failed although an earlier row has a version.
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "Loading tool package(s): 1 succeeded, 3 failed");
  EXPECT_EQ(dlg().Tools()[0].col[kToolSource], "Measure.tar");
  // Bare has no BeVersion, so its version shows as "?".
  EXPECT_EQ(dlg().Tools()[1].col[kToolVersion], "?");
  EXPECT_EQ(dlg().Tools()[1].col[kToolFwVerCnflt], "1"); // no usable version: marked
  // Added rows come unchecked.
  EXPECT_FALSE(dlg().Tools()[0].checked);
  // The picker remembers the folder; the temporary manifests are gone.
  EXPECT_EQ(h.pickers.fileDialogs[0].filter, "TAR Files (*.tar)|*.tar||");
  EXPECT_TRUE(h.pickers.fileDialogs[0].multiple);
  // The folder of the picked files is stored with a trailing slash and offered as the initial path
  // next time.
  EXPECT_EQ(Settings(h.folder + "/Default.ini").Read("Tar_Path"), h.folder + "/packages/");
  for (const auto& entry : fs::directory_iterator(zApi::SystemPath(h.folder)))
    EXPECT_EQ(zApi::PathText(entry.path()).find("_TempTlPkg"), std::string::npos) << entry.path();

  // The same file name from another folder is refused.
  ZykFixtures::WriteTar(h.folder + "/packages/other/Measure.tar", {{"zyk_manifest.xml", PackageManifest("*", "Other")}});
  h.pickers.files.push_back({h.folder + "/packages/other/Measure.tar"});
  dlg().OnBnClickedAddToolPackages();
  EXPECT_TRUE(h.Logged("[ Measure.tar ] is already added."));
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "Loading tool package(s): 0 succeeded, 0 failed");
  EXPECT_EQ(h.pickers.fileDialogs[1].initialPath, h.folder + "/packages/");
}

TEST_F(TlAddOn_Manager, FirstXmlMemberIsTheManifestWhereverItLies) {
  const std::string path = h.folder + "/Deep.tar";
  ZykFixtures::WriteTar(path, {{"docs/README.XML", "<x/>"},
                               {"meta/info.xml", PackageManifest("1.0", "FromMeta")},
                               {"zyk_manifest.xml", PackageManifest("1.0", "Real")}});
  Add({path});
  // Matching is by a ".xml" ending as written: README.XML is passed over, and the first match,
  // meta/info.xml, wins over zyk_manifest.xml.
  EXPECT_THAT(ToolNames(), ElementsAre("FromMeta"));
}

// The manager must judge the manifest the injector installs: members that are not files are no
// manifest, and every member is found where archive programs find it.
TEST_F(TlAddOn_Manager, ReadsTheMembersArchiveProgramsRead) {
  // Each case must yield one row named "Real"; "Smuggled" would show that a member was read from
  // the wrong place.
  const std::string real = TarMember("zyk_manifest.xml", PackageManifest("1.0", "Real"));
  const std::string smuggled = TarMember("evil.xml", PackageManifest("*", "Smuggled"));
  // 0x80 marks a base-256 number: the library's true length, which an octal reading takes for 0.
  std::string base256(12, '\0');
  base256[0] = static_cast<char>(0x80);
  // The library's data is the smuggled member plus 100 bytes, so a reader that takes its size for
  // 0 meets evil.xml's header next.
  const size_t libraryBytes = smuggled.size() + 100;
  // The two low bytes of the field hold the length, high byte first.
  base256[10] = static_cast<char>(libraryBytes >> 8);
  base256[11] = static_cast<char>(libraryBytes & 0xFF);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"pax header first", TarMember("./PaxHeaders/zyk_manifest.xml", PaxRecord("mtime", "1700000000.5"), 'x') + real},
      {"base-256 size", TarMember("lib/libTool.so", smuggled + std::string(100, 'x'), '0', base256) + real},
      {"link named like a manifest", TarMember("a.xml", "", '2') + TarMember("dir.xml/", "", '5') + real},
      {"pax path", TarMember("PaxHeaders/data.bin", PaxRecord("path", "zyk_manifest.xml"), 'x') +
                       TarMember("data.bin", PackageManifest("1.0", "Real")) + smuggled},
      {"pax size", TarMember("PaxHeaders/lib", PaxRecord("size", std::to_string(libraryBytes)), 'x') +
                       TarMember("lib/libTool.so", smuggled + std::string(100, 'x'), '0', "00000000000") + real},
  };
  for (const Case& c : cases) {
    // A harness per case, so each archive is the first and only package of a fresh dialog.
    ManagerHarness m;
    const std::string path = m.folder + "/Pkg.tar";
    ZykFixtures::WriteFile(path, c.bytes + TarEnd());
    m.pickers.files.push_back({path});
    m.dlg->OnBnClickedAddToolPackages();
    // On failure the log is printed, so the wrong reading can be seen.
    ASSERT_EQ(m.dlg->Rows().size(), 1u) << c.what << testing::PrintToString(m.LogTexts());
    EXPECT_EQ(m.dlg->Rows()[0].toolName, "Real") << c.what;
  }
}

TEST_F(TlAddOn_Manager, RefusesManifestsLargerThanAManifestIsAndUnreadableHeaders) {
  // A twelve-byte size field of 0xFF bytes.
  std::string negative(12, '\xFF');
  struct Case {
    const char* what;
    std::string bytes;
    std::string log;
  } cases[] = {
      {"huge manifest", TarMember("zyk_manifest.xml", PackageManifest("1.0", "Huge") + std::string(1024 * 1024, ' ')),
       "Pkg.tar: manifest zyk_manifest.xml has " + std::to_string(PackageManifest("1.0", "Huge").size() + 1024 * 1024) +
           " bytes, more than a manifest may have (1048576)"},
      {"negative size", TarMember("lib/x.so", "", '0', negative) + TarMember("zyk_manifest.xml", PackageManifest("1.0", "T")),
       "Pkg.tar: member \"lib/x.so\" has a size that cannot be read"},
  };
  // Each case must fail its one package, log the reason and leave no TempTlPkg file in the folder.
  for (const Case& c : cases) {
    ManagerHarness m;
    const std::string path = m.folder + "/Pkg.tar";
    ZykFixtures::WriteFile(path, c.bytes + TarEnd());
    m.pickers.files.push_back({path});
    m.dlg->OnBnClickedAddToolPackages();
    EXPECT_TRUE(m.dlg->Rows().empty()) << c.what;
    EXPECT_TRUE(m.Logged(c.log)) << c.what << testing::PrintToString(m.LogTexts());
    EXPECT_EQ(m.dlg->Log()[0].col[kLogText], "Loading tool package(s): 0 succeeded, 1 failed") << c.what;
    for (const auto& entry : fs::directory_iterator(zApi::SystemPath(m.folder)))
      EXPECT_EQ(zApi::PathText(entry.path().filename()).find("TempTlPkg"), std::string::npos) << c.what << entry.path();
  }
}

TEST_F(TlAddOn_Manager, ToolListChecksAndSelection) {
  // Firmware 14.2.3 with tool Sort, then three packages: 14.2 and "*" fit, 13.0 is marked.
  h.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
  Add({h.Package("Good.tar", PackageManifest("14.2", "Good")), h.Package("Old.tar", PackageManifest("13.0", "Old")),
       h.Package("Any.tar", PackageManifest("*", "Any"))});
  ASSERT_THAT(ToolNames(), ElementsAre("Sort", "Good", "Old", "Any"));
  EXPECT_TRUE(dlg().Tools()[0].checked); // installed rows come checked
  EXPECT_EQ(dlg().Tools()[2].col[kToolFwVerCnflt], "1");
  EXPECT_EQ(dlg().Tools()[3].col[kToolFwVerCnflt], "0");
  for (const ToolItem& t : dlg().Tools()) EXPECT_EQ(t.col[kToolPfVerCnflt], ""); // never filled

  dlg().OnToolListDoubleClick(1, kToolName);
  EXPECT_TRUE(dlg().Tools()[1].checked);
  dlg().OnToolListDoubleClick(2, kToolName); // a marked row cannot be checked
  EXPECT_FALSE(dlg().Tools()[2].checked);
  dlg().OnToolListCheck(2, true); // nor through its check box
  EXPECT_FALSE(dlg().Tools()[2].checked);
  dlg().OnToolListDoubleClick(1, kToolName);
  EXPECT_FALSE(dlg().Tools()[1].checked);

  dlg().OnToolListColumnClick(kToolCheck); // one is checked: all go unchecked
  for (const ToolItem& t : dlg().Tools()) EXPECT_FALSE(t.checked);
  dlg().OnToolListColumnClick(kToolCheck); // none checked: all but the marked one
  EXPECT_TRUE(dlg().Tools()[0].checked && dlg().Tools()[1].checked && dlg().Tools()[3].checked);
  EXPECT_FALSE(dlg().Tools()[2].checked);
  dlg().OnToolListColumnClick(kToolName); // other headers do nothing
  EXPECT_TRUE(dlg().Tools()[0].checked);

  dlg().OnToolListClick(3);
  // Ids count from 1, so row index 3 is id 4.
  EXPECT_EQ(dlg().SelectedToolId(), 4);
  EXPECT_TRUE(dlg().Tools()[3].selected && dlg().Tools()[3].focused);
  dlg().OnToolListDoubleClick(1, kToolCheck); // column 0 selects
  EXPECT_EQ(dlg().SelectedToolId(), 2);
  EXPECT_FALSE(dlg().Tools()[3].selected);
  // An empty selection clears the id to 0.
  dlg().OnToolListSelect({});
  EXPECT_EQ(dlg().SelectedToolId(), 0);
}

TEST_F(TlAddOn_Manager, DependencyMarksFollowTheSelection) {
  const auto ext = [](const std::string& version) {
    // The backslash in the source still yields "libcv.so" as the dependency name.
    return "<File type=\"ExtLib\" version=\"" + version + "\"><Source>lib\\libcv.so</Source><Destination/></File>";
  };
  // The same library at 2.0 from A and at 2.1 from B gives one dependency row each.
  Add({h.Package("A.tar", PackageManifest("*", "A", ext("2.0"))), h.Package("B.tar", PackageManifest("*", "B", ext("2.1")))});
  ASSERT_EQ(dlg().Dependencies().size(), 2u);
  EXPECT_EQ(dlg().Dependencies()[1].col[kDepName], "libcv.so");
  EXPECT_EQ(dlg().Dependencies()[1].col[kDepConflict], "1"); // tool 1 is the reference
  EXPECT_EQ(dlg().Tools()[1].col[kToolExtVerCnflt], "1");
  // Selecting B makes it the reference, so the marks move to A's dependency and A's row.
  dlg().OnToolListClick(1);
  EXPECT_EQ(dlg().Dependencies()[0].col[kDepConflict], "1");
  EXPECT_EQ(dlg().Dependencies()[1].col[kDepConflict], "0");
  EXPECT_EQ(dlg().Tools()[0].col[kToolExtVerCnflt], "1");
}

TEST_F(TlAddOn_Manager, ModeSwitchKeepsAddedPackagesAndDropsSourceRows) {
  // Two source rows and one added package before the switch.
  h.LoadFirmware(UnifiedManifest("14.2.3", {"Sort", "Ocr"}));
  Add({h.Package("Lower.tar", PackageManifest("*", "Lower"))});
  ASSERT_THAT(ToolNames(), ElementsAre("Sort", "Ocr", "Lower"));
  EXPECT_EQ(dlg().Controls().versionLabel, "14.2.3");

  // Folder mode drops the firmware rows and clears the loaded version and both source edits.
  dlg().OnBnClickedFolderMode();
  EXPECT_THAT(ToolNames(), ElementsAre("Lower"));
  const DialogControls& c = dlg().Controls();
  EXPECT_EQ(c.versionLabel, "Not Loaded");
  EXPECT_TRUE(c.firmwareEdit.empty() && c.folderEdit.empty());
  EXPECT_EQ(c.sourceCaption, "Folder");
  EXPECT_EQ(dlg().SourceLabel(), "TlAccelerator");
  EXPECT_TRUE(c.showFolderEdit && c.showFolderButton);
  EXPECT_FALSE(c.showFirmwareEdit || c.showFirmwareButton || c.showPrefix);
  EXPECT_EQ(dlg().Firmware().text, "");
}

TEST_F(TlAddOn_Manager, ModeSwitchKeepsRowsOfUpperCaseTarPaths) {
  // A row's path decides, compared upper-cased: "TAR" stays, anything else goes.
  const std::string upper = h.folder + "/UPPER.TAR";
  ZykFixtures::WriteTar(upper, {{"m.xml", PackageManifest("*", "Upper")}});
  h.pickers.files.push_back({upper});
  dlg().OnBnClickedAddToolPackages();
  EXPECT_TRUE(ToolNames().empty()); // only paths ending in exactly ".tar" are read
  Add({h.Package("Mixed.tar", PackageManifest("*", "Mixed"))});
  dlg().OnBnClickedFolderMode();
  // Back and forth: only the added .tar row survives both switches.
  dlg().OnBnClickedFirmwareMode();
  EXPECT_THAT(ToolNames(), ElementsAre("Mixed"));
}

TEST_F(TlAddOn_Manager, ResetKeepsLogPrefixAndMode) {
  Add({h.Package("A.tar", PackageManifest("*", "A"))});
  dlg().OnBnClickedFolderMode();
  dlg().SetPrefixText("Mine");
  const size_t logRows = dlg().Log().size();
  // Reset clears the rows and tools, but not the log, the prefix or the mode.
  dlg().OnBnClickedReset();
  EXPECT_TRUE(dlg().Rows().empty());
  EXPECT_TRUE(dlg().Tools().empty());
  EXPECT_EQ(dlg().Log().size(), logRows);
  EXPECT_EQ(dlg().Controls().prefixEdit, "Mine");
  // Mode 1 is folder mode.
  EXPECT_EQ(dlg().SourceMode(), 1);
}

TEST_F(TlAddOn_Manager, LoadingAFirmwareFileRunsTheManifestMode) {
  h.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
  // One start, for the manifest mode, run in the current folder with no console.
  ASSERT_EQ(h.runner.calls.size(), 1u);
  const std::string firmware = h.folder + "/fw/14.2.3-base.dat";
  EXPECT_THAT(h.runner.calls[0].argv,
              ElementsAre(h.folder + "/" + kInjector, "--manifest", h.folder + "/uniMani.xml", "--archive", firmware));
  EXPECT_EQ(h.runner.calls[0].folder, h.folder);
  EXPECT_FALSE(h.runner.calls[0].showConsole);
  // The shown command quotes each path; the argv handed to the runner carries no quotes.
  EXPECT_EQ(dlg().ManifestCommand(), "\"" + h.folder + "/" + kInjector + "\" --manifest \"" + h.folder + "/uniMani.xml\" --archive \"" +
                                         firmware + "\"");
  EXPECT_EQ(dlg().Controls().commandEdit, dlg().ManifestCommand());
  EXPECT_EQ(h.pickers.fileDialogs[0].filter, "dat Files (*.dat)|*.dat||");
  EXPECT_EQ(dlg().Controls().firmwareEdit, firmware);
  EXPECT_EQ(dlg().Controls().versionLabel, "14.2.3");
  // The third part of 14.2.3.
  EXPECT_EQ(dlg().Firmware().parts[2], 3);
  EXPECT_THAT(ToolNames(), ElementsAre("Sort"));
  EXPECT_EQ(dlg().Tools()[0].col[kToolSource], "FW File");
  EXPECT_TRUE(h.Logged("Run TlZykUtil Successfully."));
  // A manifest listing tools gives this message; one listing none gives the plain one below.
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "Firmware file loaded successfully - existing tool packages found.");
  // The firmware's folder is stored with a trailing slash.
  EXPECT_EQ(Settings(h.folder + "/Default.ini").Read("FirmwarePath"), h.folder + "/fw/");

  // A second load replaces the source rows; an empty manifest says so.
  h.LoadFirmware(UnifiedManifest("14.2.4", {}));
  EXPECT_TRUE(ToolNames().empty());
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "Firmware file loaded successfully.");
}

TEST_F(TlAddOn_Manager, LoadFailures) {
  struct Case {
    const char* what;
    ProcessResult result;
    const char* uniMani; // nullptr: the injector writes none
    std::vector<std::string> boxes;
    const char* lastLog;
    bool editKept;
  } cases[] = {
      // A failed load ends with the injector's own reason.
      {"injector fails", Exited(1, "", "TlZykUtil: Failed to extract manifest file. Error: not a container\n"), "<x/>",
       {"Error : Fail to load firmware file\n(Check TlZykUtil.exe)"},
       "TlZykUtil: Failed to extract manifest file. Error: not a container", false},
      {"no manifest written", Exited(0, "TlZykUtil: nothing to say\n"), nullptr,
       {"Error : Cannot Find extracted [uniMani.xml].", "Error : Fail to load firmware file\n(Cannot extract xml)"},
       "TlZykUtil: nothing to say", false},
      {"manifest unreadable", Exited(0), "<ZykAppPackage>", {"Error : Cannot Find extracted [uniMani.xml]."},
       "failed to load XML file.", true},
      {"manifest out of order", Exited(0), "<P><File type=\"x\"/></P>", {"Error : Cannot Find extracted [uniMani.xml]."},
       "*** Exception occurred ***", true},
  };
  for (const Case& c : cases) {
    // A fresh harness per case; the stale uniMani.xml written next must be cleared before the
    // injector's output is read.
    ManagerHarness fresh;
    // A stale manifest from an earlier run must not be read.
    ZykFixtures::WriteFile(fresh.folder + "/uniMani.xml", UnifiedManifest("1.0", {"Stale"}));
    fs::create_directories(zApi::SystemPath(fresh.folder + "/fw"));
    ZykFixtures::WriteFile(fresh.folder + "/fw/a.dat", "x");
    // The fake writes c.uniMani to argv[2], the manifest path, when there is one, and answers with
    // c.result; c outlives the RunAll below.
    fresh.runner.onRun = [&](const std::vector<std::string>& argv) {
      if (c.uniMani) ZykFixtures::WriteFile(argv[2], c.uniMani);
      return c.result;
    };
    fresh.pickers.files.push_back({fresh.folder + "/fw/a.dat"});
    fresh.dlg->OnBnClickedLoadSource();
    fresh.executor.RunAll();
    // Boxes in order; the first two cases also clear the firmware edit, while the parse failures
    // keep it.
    EXPECT_EQ(fresh.boxes.shown, c.boxes) << c.what;
    EXPECT_EQ(fresh.dlg->Log()[0].col[kLogText], c.lastLog) << c.what;
    EXPECT_EQ(fresh.dlg->Controls().firmwareEdit.empty(), !c.editKept) << c.what;
    // Whatever failed, the busy state has ended.
    EXPECT_TRUE(fresh.dlg->Controls().buttonsEnabled && !fresh.dlg->Controls().busyShown) << c.what;
    EXPECT_THAT(fresh.LogTexts(), Not(Contains("Stale"))) << c.what;
    for (const ToolItem& t : fresh.dlg->Tools()) EXPECT_NE(t.col[kToolName], "Stale") << c.what;
  }
}

// While the injector runs for a folder load, a second load, a mode switch, adding, removing, resetting,
// running and choosing the injector all do nothing; the load's rows then arrive in their own mode.
TEST_F(TlAddOn_Manager, NothingStartsOrChangesARunWhileOneRuns) {
  const std::string first = h.folder + "/hostA", second = h.folder + "/hostB";
  fs::create_directories(zApi::SystemPath(first));
  fs::create_directories(zApi::SystemPath(second));
  // A is added in firmware mode and survives the switch below.
  Add({h.Package("A.tar", PackageManifest("*", "A"))});
  dlg().OnBnClickedFolderMode();
  // Two folder answers: the first is taken now, the second by the load after the run.
  h.pickers.folders = {first, second};
  h.InjectorWrites(UnifiedManifest("8.6", {"FromA"}));
  // The job is queued but not run, so the dialog stays busy through the actions below.
  dlg().OnBnClickedLoadSource();
  ASSERT_EQ(h.executor.jobs.size(), 1u);
  // Counts of dialogs opened so far; no blocked action may open another.
  const size_t folderDialogs = h.pickers.folderDialogs.size(), fileDialogs = h.pickers.fileDialogs.size();
  // Checking A gives the refused run something to do.
  dlg().OnToolListColumnClick(kToolCheck);

  const std::pair<const char*, std::function<void()>> actions[] = {
      {"load", [&] { dlg().OnBnClickedLoadSource(); }},
      {"firmware mode", [&] { dlg().OnBnClickedFirmwareMode(); }},
      {"folder mode", [&] { dlg().OnBnClickedFolderMode(); }},
      {"add", [&] {
         h.pickers.files.push_back({h.Package("B.tar", PackageManifest("*", "B"))});
         dlg().OnBnClickedAddToolPackages();
       }},
      {"remove", [&] { dlg().OnBnClickedRemove(); }},
      {"reset", [&] { dlg().OnBnClickedReset(); }},
      {"run", [&] { dlg().OnBnClickedRun(); }},
      {"choose injector", [&] {
         h.pickers.files.push_back({h.folder + "/elsewhere/" + kInjector});
         dlg().OnBnClickedSelectZykUtil();
       }},
  };
  // Each action is tried while the one job waits and must leave the job count, dialogs, mode,
  // folder and rows as they were, asking nothing.
  for (const auto& [what, act] : actions) {
    act();
    EXPECT_EQ(h.executor.jobs.size(), 1u) << what;
    EXPECT_EQ(h.pickers.folderDialogs.size(), folderDialogs) << what;
    EXPECT_EQ(h.pickers.fileDialogs.size(), fileDialogs) << what;
    EXPECT_EQ(dlg().SourceMode(), 1) << what;
    EXPECT_TRUE(dlg().Controls().folderRadio && !dlg().Controls().firmwareRadio) << what;
    EXPECT_EQ(dlg().Controls().folderEdit, first) << what;
    EXPECT_THAT(ToolNames(), ElementsAre("A")) << what;
    EXPECT_TRUE(h.boxes.asked.empty()) << what;
  }
  // The refused run wrote no configuration, and the refused choice left the injector in place.
  EXPECT_FALSE(fs::exists(zApi::SystemPath(ConfigPath())));
  EXPECT_EQ(dlg().InjectorPath(), h.folder + "/" + kInjector);
  // The add and choose actions queued file answers they never took; dropping them keeps later
  // steps from consuming them.
  h.pickers.files.clear();

  // Only now does the load run; its row arrives with the folder mode's source label.
  h.executor.RunAll();
  EXPECT_EQ(h.runner.calls.size(), 1u);
  EXPECT_EQ(h.runner.calls[0].argv.back(), first);
  EXPECT_THAT(ToolNames(), ElementsAre("A", "FromA"));
  EXPECT_EQ(dlg().Tools()[1].col[kToolSource], "TlAccelerator");
  // Once it has ended, the next load runs.
  dlg().OnBnClickedLoadSource();
  EXPECT_EQ(h.executor.jobs.size(), 1u) << testing::PrintToString(h.LogTexts());
  EXPECT_EQ(dlg().Controls().folderEdit, second);
}

// A failed load leaves no trace of the previous source: its tools, their dependencies, its version.
TEST_F(TlAddOn_Manager, AFailedLoadForgetsThePreviousSource) {
  // The same dependency in the firmware's tool and in package A gives two rows.
  const std::string ext = "<File type=\"ExtLib\" version=\"2.0\"><Source>lib/libdep.so</Source><Destination/></File>";
  h.LoadFirmware("<ZykAppPackage><BeVersion>14.2.3</BeVersion><ZykApp name=\"Sort\">" + ext + "</ZykApp></ZykAppPackage>");
  Add({h.Package("A.tar", PackageManifest("*", "A", ext))});
  ASSERT_EQ(dlg().Dependencies().size(), 2u);
  EXPECT_EQ(dlg().Dependencies()[0].col[kDepName], "libdep.so");
  EXPECT_EQ(dlg().Controls().versionLabel, "14.2.3");

  // Every start now fails with exit code 1 and writes no manifest.
  h.runner.onRun = [](const std::vector<std::string>&) { return Exited(1); };
  h.pickers.files.push_back({h.folder + "/fw/14.2.3-base.dat"});
  dlg().OnBnClickedLoadSource();
  h.executor.RunAll();
  // Sort and its dependency go with the failed load; A and its dependency stay, with id 1.
  EXPECT_THAT(ToolNames(), ElementsAre("A"));
  ASSERT_EQ(dlg().Dependencies().size(), 1u);
  EXPECT_EQ(dlg().Dependencies()[0].col[kDepId], "1");
  EXPECT_EQ(dlg().Controls().versionLabel, "Not Loaded");
}

TEST_F(TlAddOn_Manager, CancelledPickerAndMissingInjector) {
  h.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
  // No answer is queued, so the dialog sees a cancel.
  dlg().OnBnClickedLoadSource(); // no answer: cancelled
  // A cancel clears the firmware edit and text, yet keeps the loaded rows and starts nothing.
  EXPECT_TRUE(dlg().Controls().firmwareEdit.empty());
  EXPECT_EQ(dlg().Firmware().text, "");
  EXPECT_THAT(ToolNames(), ElementsAre("Sort"));
  EXPECT_EQ(h.runner.calls.size(), 1u);

  // Without the injector file, the next load fails before any dialog opens.
  ASSERT_TRUE(fs::remove(zApi::SystemPath(h.folder + "/" + kInjector)));
  h.pickers.fileDialogs.clear();
  dlg().OnBnClickedLoadSource();
  EXPECT_TRUE(h.pickers.fileDialogs.empty()); // reported before any dialog
  EXPECT_EQ(h.boxes.shown.back(), "Error : Cannot Find [TlZkykUtil.exe].");
}

TEST_F(TlAddOn_Manager, RunRefusals) {
  const auto ext = [](const std::string& version) {
    return "<File type=\"ExtLib\" version=\"" + version + "\"><Source>libcv.so</Source><Destination/></File>";
  };
  struct Case {
    const char* what;
    std::function<void(ManagerHarness&)> setup;
    std::string box;
  } cases[] = {
      {"dependency versions differ",
       [&](ManagerHarness& m) {
         // A firmware with no tools, then A and B needing libcv.so at 2.0 and 2.1, both checked by
         // the header click.
         m.LoadFirmware(UnifiedManifest("14.2.3", {}));
         m.pickers.files.push_back({m.Package("A.tar", PackageManifest("*", "A", ext("2.0"))),
                                    m.Package("B.tar", PackageManifest("*", "B", ext("2.1")))});
         m.dlg->OnBnClickedAddToolPackages();
         m.dlg->OnToolListColumnClick(kToolCheck);
       },
       "Error : Version conflict detected for external dependency"},
      {"package does not fit the firmware",
       [](ManagerHarness& m) {
         // An installed row comes checked; its version here differs from the source's last BeVersion.
         m.LoadFirmware("<ZykAppPackage><BeVersion>13.0</BeVersion><ZykApp name=\"Sort\"/>"
                        "<BeVersion>14.2.3</BeVersion></ZykAppPackage>");
       },
       "Error : Version conflict detected with Firmware"},
      {"duplicate names",
       [](ManagerHarness& m) {
         m.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
         m.pickers.files.push_back({m.Package("Sort.tar", PackageManifest("*", "Sort"))});
         m.dlg->OnBnClickedAddToolPackages();
         // Checks the added Sort; the firmware's Sort comes checked already, so two checked rows
         // share a name.
         m.dlg->OnToolListDoubleClick(1, kToolName);
       },
       "Error : Not allow duplicate tool name\n(Sort)"},
      {"no injector",
       [](ManagerHarness& m) {
         m.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
         // The firmware loaded first, so only the injector is missing.
         fs::remove(zApi::SystemPath(m.folder + "/" + kInjector));
       },
       "Error : Cannot Find [TlZkykUtil.exe]."},
      {"no source", [](ManagerHarness&) {}, "Warning : Select Firmware File"},
      {"nothing to do", [](ManagerHarness& m) { m.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"})); },
       "Warning : No operation is needed"},
  };
  // Each case meets one refusal: the run must show exactly one box, start nothing and queue
  // nothing.
  for (const Case& c : cases) {
    ManagerHarness m;
    c.setup(m);
    const size_t starts = m.runner.calls.size();
    // A stale configuration is placed before each run, to see which refusals come before it is
    // cleared.
    ZykFixtures::WriteFile(m.folder + "/update_config.xml", "stale");
    m.boxes.shown.clear();
    m.dlg->OnBnClickedRun();
    EXPECT_THAT(m.boxes.shown, ElementsAre(c.box)) << c.what;
    EXPECT_EQ(m.runner.calls.size(), starts) << c.what;
    EXPECT_TRUE(m.executor.jobs.empty()) << c.what;
    // Only "nothing to do" got as far as clearing the old configuration.
    EXPECT_EQ(fs::exists(zApi::SystemPath(m.folder + "/update_config.xml")), std::string(c.what) != "nothing to do") << c.what;
  }
}

TEST_F(TlAddOn_Manager, RunWritesTheConfigurationAndStaysBusyUntilTheInjectorEnds) {
  // The three firmware rows come checked; A and C fit any firmware, and B's 14.2 fits 14.2.3.
  h.LoadFirmware(UnifiedManifest("14.2.3", {"Sort", "Ocr", "Old"}));
  const std::string a = h.Package("A.tar", PackageManifest("*", "A"));
  const std::string b = h.Package("B.tar", PackageManifest("14.2", "B"));
  Add({a, b, h.Package("C.tar", PackageManifest("*", "C"))});
  dlg().OnToolListDoubleClick(1, kToolName); // uncheck Ocr: to remove
  dlg().OnToolListDoubleClick(2, kToolName); // uncheck Old
  dlg().OnToolListDoubleClick(3, kToolName); // check A
  dlg().OnToolListDoubleClick(4, kToolName); // check B
  // kPrefix needs escaping, so the XML must carry it back unchanged.
  dlg().SetPrefixText(kPrefix);
  // Developer mode: the injector from the settings, its console shown, level-1 messages logged.
  ASSERT_TRUE(Settings(h.folder + "/Default.ini").Write("ZykUtilPath", h.folder + "/" + kInjector));
  // Level 1 reads ZykUtilPath, here the same injector, and shows its console.
  dlg().OnStnDblClickVersion();
  // An empty unified manifest: only the configuration mode's output matters here.
  h.InjectorWrites("", 0);
  // The configuration is written at once, before any job runs.
  dlg().OnBnClickedRun();

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(zApi::SystemPath(ConfigPath()).c_str()));
  EXPECT_EQ(ZykFixtures::ReadFile(ConfigPath()).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  const pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "UpdatePackageConfig");
  std::vector<std::string> children;
  for (pugi::xml_node n : root.children()) children.push_back(n.name());
  // Children in this order: prefix, stock package, then removals and loads.
  EXPECT_THAT(children, ElementsAre("OutputPrefix", "StockPackages", "ZykPkgsToRemove", "ZykPkgsToLoad"));
  EXPECT_STREQ(root.child("OutputPrefix").text().get(), kPrefix);
  EXPECT_STREQ(root.child("StockPackages").child("StockPackage").text().get(), (h.folder + "/fw/14.2.3-base.dat").c_str());
  std::vector<std::string> remove, load;
  for (pugi::xml_node n : root.child("ZykPkgsToRemove").children()) remove.push_back(n.text().get());
  for (pugi::xml_node n : root.child("ZykPkgsToLoad").children()) load.push_back(n.text().get());
  // Unchecked firmware rows are removals by name, checked added rows are loads by path; C,
  // unchecked, is in neither.
  EXPECT_THAT(remove, ElementsAre("Ocr", "Old"));
  EXPECT_THAT(load, ElementsAre(a, b));
  EXPECT_TRUE(h.Logged("[Update_Config.xml] successfully created."));
  // The logged command uses the fixed name TlZykUtil.exe, not the path.
  EXPECT_TRUE(h.Logged("Command : TlZykUtil.exe --config update_config.xml --platform all"));

  // While the injector runs the dialog is busy, however long it takes.
  ASSERT_EQ(h.executor.jobs.size(), 1u);
  EXPECT_TRUE(dlg().Controls().busyShown);
  EXPECT_FALSE(dlg().Controls().buttonsEnabled);
  EXPECT_TRUE(dlg().Working());
  h.boxes.shown.clear();
  // The fake injector resolves update_config.xml against its own folder and writes
  // kPrefix-14.2.3-base.dat beside the firmware.
  h.executor.RunAll();
  EXPECT_THAT(h.runner.calls.back().argv,
              ElementsAre(h.folder + "/" + kInjector, "--config", "update_config.xml", "--platform", "all"));
  EXPECT_TRUE(h.runner.calls.back().showConsole);
  EXPECT_EQ(dlg().ConfigCommand(), "\"" + h.folder + "/" + kInjector + "\" --config update_config.xml --platform all");
  EXPECT_FALSE(dlg().Controls().busyShown);
  EXPECT_TRUE(dlg().Controls().buttonsEnabled);
  EXPECT_THAT(h.boxes.shown, ElementsAre("Firmware file was created successfully."));
  // The newest row names the written output; two rows lower is the run's success.
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "Written: " + h.folder + "/fw/" + kPrefix + "-14.2.3-base.dat");
  EXPECT_EQ(dlg().Log()[2].col[kLogText], "Run TlZykUtil Successfully.");
}

// A run is judged by what the injector wrote, and a failed one shows the injector's own lines after
// the dialog's texts (newer rows on top).
TEST_F(TlAddOn_Manager, RunReportsAFailedInjectorWithItsCause) {
  const std::string notStarted = "No such file or directory";
  // A start that failed, with only startError set here.
  ProcessResult never;
  never.startError = notStarted;
  // The dialog's three texts, newest first, below the injector's lines.
  const std::vector<std::string> failed = {"Fail to excute TlZykUtil for new firmware.", "Fail to create firmware file.",
                                           "Fail to run TlZykUtil."};
  const std::string noLibraries = "TlZykUtil:    - No libraries were loaded for: fw.dat";
  struct Case {
    const char* what;
    ProcessResult result;
    bool writesOutput;
    std::vector<std::string> cause; // newest first, above the dialog's texts
  } cases[] = {
      {"error lines", Exited(1, "TlZykUtil: Processing Archive: fw.dat\n",
                             "TlZykUtil: Failed to load config file.\r\n\nTlZykUtil: Failed updating: bad prefix\n"),
       false, {"TlZykUtil: Failed updating: bad prefix", "TlZykUtil: Failed to load config file."}},
      {"ends well, writes nothing", Exited(0, "TlZykUtil: Processing Archive: fw.dat\n" + noLibraries + "\n"), false,
       {noLibraries, "TlZykUtil: Processing Archive: fw.dat"}},
      {"killed", Exited(137), false, {"TlZykUtil ended with exit code 137 without a message."}},
      {"writes, then fails", Exited(1, "", "TlZykUtil: Failed process upgrade package."), true,
       {"TlZykUtil: Failed process upgrade package."}},
      {"not started", never, false, {"TlZykUtil could not be started: " + notStarted}},
  };
  // Each case loads firmware, checks Sort and runs with a runner that answers c.result, writing
  // output only where c.writesOutput is set.
  for (const Case& c : cases) {
    ManagerHarness m;
    m.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
    m.dlg->OnToolListColumnClick(kToolCheck);
    const auto writer = FakeInjector("");
    m.runner.onRun = [&](const std::vector<std::string>& argv) {
      if (c.writesOutput) writer(argv);
      return c.result;
    };
    m.boxes.shown.clear();
    m.dlg->OnBnClickedRun();
    m.executor.RunAll();
    // Both failure boxes appear for every cause, even when output was written.
    EXPECT_THAT(m.boxes.shown, ElementsAre("Fail to create firmware file.", "Error : Fail to excute TlZykUtil for new firmware."))
        << c.what;
    // Expected rows, newest first: the cause, the dialog's texts, then one more line for a result
    // that did not start.
    std::vector<std::string> expected = c.cause;
    expected.insert(expected.end(), failed.begin(), failed.end());
    if (!c.result.started) expected.push_back("Fail to run TlZykUtil");
    const auto logs = m.LogTexts();
    ASSERT_GE(logs.size(), expected.size()) << c.what;
    // Only the newest rows are compared; older ones from the load stay below them.
    EXPECT_EQ(std::vector<std::string>(logs.begin(), logs.begin() + static_cast<long>(expected.size())), expected) << c.what;
    EXPECT_EQ(m.dlg->Log()[0].col[kLogType], "Error") << c.what;
    EXPECT_TRUE(m.dlg->Controls().buttonsEnabled) << c.what;
  }
}

TEST_F(TlAddOn_Manager, ARunThatLeavesTheOldOutputInPlaceIsNoSuccess) {
  h.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
  dlg().OnToolListColumnClick(kToolCheck);
  // The output of an earlier run is there; this run ends well and does not touch it.
  const std::string output = h.folder + "/fw/NewCustom-14.2.3-base.dat";
  ZykFixtures::WriteFile(output, "earlier run");
  // Exit code 0 alone is not enough: the output has to be written by this run.
  h.runner.onRun = [](const std::vector<std::string>&) { return Exited(0); };
  h.boxes.shown.clear();
  dlg().OnBnClickedRun();
  h.executor.RunAll();
  EXPECT_THAT(h.boxes.shown, ElementsAre("Fail to create firmware file.", "Error : Fail to excute TlZykUtil for new firmware."));
  // The same run writing it anew succeeds and says where the result went.
  h.InjectorWrites("");
  h.boxes.shown.clear();
  dlg().OnBnClickedRun();
  h.executor.RunAll();
  EXPECT_THAT(h.boxes.shown, ElementsAre("Firmware file was created successfully."));
  EXPECT_TRUE(h.Logged("Run TlZykUtil Successfully."));
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "Written: " + output);
  EXPECT_EQ(ZykFixtures::ReadFile(output), "new");
}

TEST_F(TlAddOn_Manager, FolderModeRunCarriesTheFolderAndThePrefix) {
  const std::string target = h.folder + "/host";
  fs::create_directories(zApi::SystemPath(target));
  dlg().OnBnClickedFolderMode();
  h.pickers.folders.push_back(target);
  h.InjectorWrites("<ZykAppPackage><BeVersion>8.6.12.2</BeVersion><Platform>win</Platform></ZykAppPackage>");
  dlg().OnBnClickedLoadSource();
  h.executor.RunAll();
  // The picker opens with this title at the current folder.
  EXPECT_EQ(h.pickers.folderDialogs.at(0), std::make_pair(std::string("Select TlAccelerator"), h.folder));
  EXPECT_EQ(dlg().Controls().folderEdit, target);
  // In folder mode the firmware edit mirrors the folder.
  EXPECT_EQ(dlg().Controls().firmwareEdit, target);
  EXPECT_TRUE(h.Logged("TlX Folder were loaded."));
  EXPECT_EQ(Settings(h.folder + "/Default.ini").Read("TlXPath"), target + "/");
  Add({h.Package("A.tar", PackageManifest("*", "A"))});
  // A is the only row, as the folder's manifest lists no tool.
  dlg().OnToolListDoubleClick(0, kToolName);
  // The configuration is on disk when OnBnClickedRun returns; the queued job is never run here.
  dlg().OnBnClickedRun();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(zApi::SystemPath(ConfigPath()).c_str()));
  EXPECT_STREQ(doc.child("UpdatePackageConfig").child("OutputPrefix").text().get(), "NewCustom");
  // The stock package is the folder itself, without a trailing slash, and the prefix keeps its
  // default.
  EXPECT_STREQ(doc.child("UpdatePackageConfig").child("StockPackages").child("StockPackage").text().get(), target.c_str());
}

TEST_F(TlAddOn_Manager, RemoveTakesOnlyAddedPackages) {
  h.LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
  Add({h.Package("A.tar", PackageManifest("*", "A")), h.Package("B.tar", PackageManifest("*", "B"))});
  // Checks B; Sort, from the firmware, is checked too.
  dlg().OnToolListDoubleClick(2, kToolName);
  dlg().OnBnClickedRemove();
  // The count 1 leaves out the checked firmware row.
  EXPECT_THAT(h.boxes.asked, ElementsAre("Continue to remove selected 1 tool(s) except firmware's tool?"));
  EXPECT_THAT(ToolNames(), ElementsAre("Sort", "A"));
  EXPECT_EQ(dlg().Log()[0].col[kLogText], "Tool(s) from Firmware cannot be removed");
  // No checked package: the selected row, asked differently, and never a source row.
  dlg().OnToolListColumnClick(kToolCheck);
  dlg().OnToolListClick(0);
  // Selected row 0 is Sort: the dialog asks, then removes nothing.
  dlg().OnBnClickedRemove();
  EXPECT_EQ(h.boxes.asked.back(), "Continue to remove selected one tool except tool(s) from firmware?");
  EXPECT_THAT(ToolNames(), ElementsAre("Sort", "A"));
  dlg().OnToolListClick(1);
  // A No answer keeps A.
  h.boxes.answer = false;
  dlg().OnBnClickedRemove();
  EXPECT_THAT(ToolNames(), ElementsAre("Sort", "A"));
  h.boxes.answer = true;
  dlg().OnToolListClick(1);
  dlg().OnBnClickedRemove();
  EXPECT_THAT(ToolNames(), ElementsAre("Sort"));
}

TEST_F(TlAddOn_Manager, ChoosingTheInjector) {
  const std::string other = h.folder + "/bin";
  fs::create_directories(zApi::SystemPath(other));
  // A lower-case name is refused; the injector stays, and the edit stays empty at level 0.
  h.pickers.files.push_back({other + "/tlzykutil"});
  dlg().OnBnClickedSelectZykUtil();
  EXPECT_EQ(h.boxes.shown.back(), "Error : The selected file is invalid.");
  EXPECT_EQ(dlg().InjectorPath(), h.folder + "/" + kInjector);
  EXPECT_EQ(dlg().Controls().injectorEdit, "");
  h.pickers.files.push_back({other + "/" + kInjector});
  dlg().OnBnClickedSelectZykUtil();
  EXPECT_EQ(dlg().InjectorPath(), other + "/" + kInjector);
  EXPECT_EQ(dlg().InjectorFolder(), other);
  // An accepted injector is stored in the settings.
  EXPECT_EQ(Settings(h.folder + "/Default.ini").Read("ZykUtilPath"), other + "/" + kInjector);
  // The filter shows kInjector as both its label and its pattern.
  EXPECT_EQ(h.pickers.fileDialogs.back().filter, kInjector + " (" + kInjector + ")|" + kInjector + "||");
}

TEST_F(TlAddOn_Manager, CloseEndsTheDialog) {
  // Close ends the dialog through the view port.
  dlg().OnBnClickedClose();
  EXPECT_TRUE(h.view.ended);
}

} // namespace
