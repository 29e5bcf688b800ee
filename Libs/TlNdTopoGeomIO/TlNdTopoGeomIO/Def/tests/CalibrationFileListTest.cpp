// The configuration-file list: the operation state table, load, save, delete, refresh and the
// mended faults (negative load status, vanished files, unsafe names).
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <zApi/zSystemPath.h>
#include <zApiTest/TempDriveRoot.h>
#include <TlNdTopoGeomIO/Def/CalibrationFileList.h>
#include "DefTestSupport.h"

namespace fs = std::filesystem;
using namespace TgIoTest;
using namespace TgIoCalibrationFileList;

namespace {
// The folder the engine keeps configuration files in; Native maps paths under it into the
// temporary drive root, and the first update is expected to show it in the operation's
// description.
const std::string kFolder = "C:/TlTools/TopoGeom/Configuration";
}

// Each test gets a fresh temporary drive root, log capture and list, while EngineTest supplies
// element(), config() and gp().
class TgIo_CalibrationFileList : public EngineTest {
protected:
  // Root of the temporary drive tree: Native turns engine paths into real paths under it, and the
  // unsafe-name test walks it to prove nothing was written.
  zApiTest::TempDriveRoot root;
  // Lets tests check the loaded and stored messages, the "refused" text, and the level and
  // function of the engine's error.
  Tl::Testing::LogCapture log;
  // Built fresh for each test; per Construction it starts with Refresh chosen and an empty file
  // choice.
  FileNameList list;

  // Stores the engine's configuration as `name` the way the engine does.
  void Store(const std::string& name, double coordX) {
    // A distinct coordinate per stored file lets a later load prove which file was opened, for
    // example 1.5 coming back for "One".
    ASSERT_EQ(ZykSensorConfig_SetSensorCoordX(config(), coordX, 0), zOK);
    // The store takes its file name from the calibration core name, so the name is set first; the
    // file then shows up as the name plus ".tgcfg".
    ASSERT_EQ(ZykGlobalParams_SetCalibCoreName(gp(), name.c_str()), zOK);
    ASSERT_EQ(ZykElement_StoreSensorConfigration(element(), 0), zOK);
  }
  std::string Native(const std::string& name) const { return root.Native(kFolder + "/" + name); }
  // Runs the two steps of a file operation: choose it, then choose the file.
  bool Choose(OperartionType op, unsigned file) {
    // The first update registers the operation and shows the file choice; only the second, with
    // the index set, runs it, and its result is returned. Index 0 is "Not Used" and files follow
    // from 1 in sorted order.
    list.operation = op;
    list.UpdateParamAttrs(element());
    list.flieList = file;
    return list.UpdateParamAttrs(element());
  }
};

// Before any update there are no files, the file choice and name are hidden, and the status reads
// "Not Aligned".
TEST_F(TgIo_CalibrationFileList, Construction) {
  EXPECT_EQ(list.operation.Get(), OperationRefresh);
  EXPECT_EQ(OptionTexts(list.operation), (std::vector<std::string>{"Normal", "Load", "Save", "Delete", "Refresh", "Normal"}));
  EXPECT_EQ(list.fileName.Get(), "Configuration");
  EXPECT_EQ(list.status.Get(), "Not Aligned");
  EXPECT_TRUE(Hidden(list.flieList));
  EXPECT_TRUE(Hidden(list.fileName));
  EXPECT_FALSE(list.operation.VisibilityEnabled());
  EXPECT_TRUE(list.operation.DescriptionEnabled());
  EXPECT_EQ(list.Members()[1]->Key(), "flieList");
}

TEST_F(TgIo_CalibrationFileList, FirstUpdateFillsTheListAndAlternatesTheOperation) {
  Store("B", 1);
  Store("A", 2);
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  // B was stored before A, yet A is listed first, so the list is sorted by name rather than by
  // store order.
  EXPECT_EQ(OptionTexts(list.flieList), (std::vector<std::string>{"Not Used", "A.tgcfg", "B.tgcfg"}));
  EXPECT_EQ(list.operation.Description(), "File Directory:  " + kFolder);
  // The operation state table: 4 -> 0; 0 sets the toggle; the next completion gives 5; 5 clears it.
  EXPECT_EQ(list.operation.Get(), OperationNormal);
  // An immediate second update keeps Normal, so the first completion leaves nothing pending.
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_EQ(list.operation.Get(), OperationNormal);
  list.operation = OperationRefresh;
  list.UpdateParamAttrs(element());
  // With the toggle set, Refresh ends in Completed; one more update, then Refresh again gives
  // Normal, because Completed has cleared the toggle.
  EXPECT_EQ(list.operation.Get(), OperationCompleted);
  list.UpdateParamAttrs(element());
  list.operation = OperationRefresh;
  list.UpdateParamAttrs(element());
  EXPECT_EQ(list.operation.Get(), OperationNormal);
}

TEST_F(TgIo_CalibrationFileList, ElementWithoutTheSlotDoesNothing) {
  // Without the configuration input slot, Get leaves only the "Not Used" option and no directory
  // text, and every operation, Completed included, reports no change.
  ZykTopoTest::DropInputSlot(element(), ZYK_FILES_CONFIGURATION);
  list.GetParamAttrs(element());
  EXPECT_EQ(OptionValues(list.flieList), (std::vector<int64_t>{0}));
  EXPECT_EQ(list.operation.Description(), "");
  for (OperartionType op : {OperationNormal, OperationLoad, OperationSave, OperationDelete, OperationRefresh, OperationCompleted}) {
    list.operation = op;
    EXPECT_FALSE(list.UpdateParamAttrs(element())) << op;
  }
}

TEST_F(TgIo_CalibrationFileList, LoadIsTwoSteps) {
  Store("One", 1.5);
  Store("Two", 2.5);
  list.UpdateParamAttrs(element());
  // Overwriting the coordinate after storing makes the reload visible: 9 must turn back into 1.5.
  ASSERT_EQ(ZykSensorConfig_SetSensorCoordX(config(), 9, 0), zOK);
  list.operation = OperationLoad;
  // The first step opens nothing; it only reveals the file choice and keeps Load chosen.
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_FALSE(Hidden(list.flieList)) << "the first step shows the choice";
  EXPECT_EQ(list.operation.Get(), OperationLoad);
  list.flieList = 1;
  // Started after the first step, the journal must hold exactly one open, with the full path under
  // kFolder.
  ZykTopoTest::EngineJournal journal;
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  ASSERT_EQ(CallsTo(journal, "ZykElement_OpenSensorConfigration").size(), 1u);
  EXPECT_EQ(CallsTo(journal, "ZykElement_OpenSensorConfigration")[0].text, kFolder + "/One.tgcfg");
  EXPECT_EQ(ZykSensorConfig_SensorCoordX(config(), 0), 1.5);
  EXPECT_EQ(list.operation.Get(), OperationNormal);
  EXPECT_TRUE(Hidden(list.flieList));
  EXPECT_TRUE(log.Contains("Configuration \"One\" loaded."));
}

TEST_F(TgIo_CalibrationFileList, LoadWithNotUsedKeepsTheOperation) {
  Store("One", 1);
  list.UpdateParamAttrs(element());
  ZykTopoTest::EngineJournal journal;
  // Choosing "Not Used" still reports a change but opens nothing and keeps Load chosen for another
  // try.
  EXPECT_TRUE(Choose(OperationLoad, 0));
  EXPECT_EQ(list.operation.Get(), OperationLoad);
  EXPECT_TRUE(CallsTo(journal, "ZykElement_OpenSensorConfigration").empty());
}

TEST_F(TgIo_CalibrationFileList, NegativeLoadStatusIsAFailure) {
  list.UpdateParamAttrs(element());
  // The refresh picks up this file with an unparsable count as the only entry, index 1; loading it
  // must fail and keep Load chosen.
  std::ofstream(Native("Broken.tgcfg")) << "ZykTopoGeomConfig 1\nsensors.count = many\n";
  list.operation = OperationRefresh;
  list.UpdateParamAttrs(element());
  EXPECT_FALSE(Choose(OperationLoad, 1));
  EXPECT_EQ(list.operation.Get(), OperationLoad) << "the load stays chosen";
  bool loggedError = false;
  // The engine's message must arrive at user-error level through TlLogUserError, not at some other
  // level.
  for (const auto& r : log.Records())
    loggedError = loggedError || (r.level == Tl::Logging::LevelUserError && r.function == "TlLogUserError");
  EXPECT_TRUE(loggedError) << "the engine's message is logged at its level";
}

TEST_F(TgIo_CalibrationFileList, MissingFileOnLoadIsAFailure) {
  Store("Gone", 1);
  list.UpdateParamAttrs(element());
  // The file is removed after the list was filled, so index 1 still names it; the load must fail
  // before the engine is asked to open it.
  fs::remove(Native("Gone.tgcfg"));
  ZykTopoTest::EngineJournal journal;
  EXPECT_FALSE(Choose(OperationLoad, 1));
  EXPECT_EQ(list.operation.Get(), OperationLoad);
  EXPECT_TRUE(CallsTo(journal, "ZykElement_OpenSensorConfigration").empty());
}

TEST_F(TgIo_CalibrationFileList, MissingFileOnDeleteIsAFailure) {
  Store("Gone", 1);
  list.UpdateParamAttrs(element());
  fs::remove(Native("Gone.tgcfg"));
  EXPECT_FALSE(Choose(OperationDelete, 1));
  EXPECT_EQ(list.operation.Get(), OperationDelete);
}

TEST_F(TgIo_CalibrationFileList, DeleteRemovesTheFileAndRefreshesTheChoice) {
  Store("A", 1);
  Store("B", 1);
  list.UpdateParamAttrs(element());
  // Index 1 is "A.tgcfg"; after the delete the list is rebuilt with only B and the operation
  // returns to Normal.
  EXPECT_TRUE(Choose(OperationDelete, 1));
  EXPECT_FALSE(fs::exists(Native("A.tgcfg")));
  EXPECT_EQ(OptionTexts(list.flieList), (std::vector<std::string>{"Not Used", "B.tgcfg"}));
  EXPECT_EQ(list.operation.Get(), OperationNormal);
}

TEST_F(TgIo_CalibrationFileList, SaveStoresOnceTheNameChanged) {
  list.UpdateParamAttrs(element());
  list.operation = OperationSave;
  // Save needs no file choice: with Save chosen, a new name is stored on the next update.
  list.fileName = "Line1";
  ZykTopoTest::EngineJournal journal;
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_TRUE(fs::is_regular_file(Native("Line1.tgcfg")));
  EXPECT_EQ(OptionTexts(list.flieList), (std::vector<std::string>{"Not Used", "Line1.tgcfg"}));
  EXPECT_EQ(list.operation.Get(), OperationNormal);
  EXPECT_TRUE(Hidden(list.fileName));
  EXPECT_TRUE(log.Contains("Configuration \"Line1\" stored."));
  // The same name again is not a change: nothing is stored and Save stays chosen.
  journal.Clear();
  list.operation = OperationSave;
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_TRUE(CallsTo(journal, "ZykElement_StoreSensorConfigration").empty());
  EXPECT_EQ(list.operation.Get(), OperationSave);
  EXPECT_FALSE(Hidden(list.fileName));
  // Counted since the clear, exactly one SetCalibCoreName call is allowed, so the empty name must
  // not produce another.
  list.fileName = "";
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_TRUE(CallsTo(journal, "ZykGlobalParams_SetCalibCoreName").size() == 1u) << "an empty name is not passed";
}

TEST_F(TgIo_CalibrationFileList, UnsafeSaveNamesAreRefusedAndLogged) {
  list.UpdateParamAttrs(element());
  // These cover parent steps, both separator kinds, a leading dot, a drive prefix, a control
  // character and an embedded null; the explicit length keeps the null and the text after it.
  const std::string names[] = {"../escape", "a/b", "a\\b", ".hidden", "..", "c:x", "tab\there",
                               std::string("nul\0name", 8)};
  for (const std::string& name : names) {
    log.Clear();
    list.operation = OperationSave;
    list.fileName = name;
    ZykTopoTest::EngineJournal journal;
    // Each name must report no change, keep Save chosen, store nothing and log "refused".
    EXPECT_FALSE(list.UpdateParamAttrs(element())) << name;
    EXPECT_EQ(list.operation.Get(), OperationSave) << name;
    EXPECT_TRUE(CallsTo(journal, "ZykElement_StoreSensorConfigration").empty()) << name;
    EXPECT_TRUE(log.Contains("refused")) << name;
  }
  size_t files = 0;
  // Counting regular files across the whole temporary root proves that no name escaped into
  // another folder.
  for (auto it = fs::recursive_directory_iterator(zApi::SystemPath(root.Root())); it != fs::recursive_directory_iterator(); ++it)
    files += it->is_regular_file();
  EXPECT_EQ(files, 0u) << "nothing was written anywhere";
}

TEST_F(TgIo_CalibrationFileList, StatusShowsTheCalibrationDate) {
  ZykTopoTest::SetCalibration(element(), 1, "2024-05-01");
  list.UpdateParamAttrs(element());
  EXPECT_EQ(list.status.Get(), "2024-05-01");
  EXPECT_FALSE(Hidden(list.status));
  // Setting the profile recording mode to 7075 hides the status on the next update.
  ZykTopoTest::SetProfileRecordingMode(element(), 7075);
  list.UpdateParamAttrs(element());
  EXPECT_TRUE(Hidden(list.status));
}

TEST_F(TgIo_CalibrationFileList, ChangedFolderIsReadAgain) {
  list.UpdateParamAttrs(element());
  // Another folder on drive C:, the one drive that every machine has.
  fs::create_directories(root.Native("C:/Other"));
  std::ofstream(root.Native("C:/Other/Moved.tgcfg")) << "ZykTopoGeomConfig 1\n";
  // Changing the folder raises the engine's changed flag; the next update rereads the list from
  // the new folder and resets the flag to 0.
  ZykTopoTest::SetDirectory(element(), ZYK_FILES_CONFIGURATION, "C:/Other");
  list.UpdateParamAttrs(element());
  EXPECT_EQ(OptionTexts(list.flieList), (std::vector<std::string>{"Not Used", "Moved.tgcfg"}));
  EXPECT_EQ(ZykGlobalParams_DirChanged(gp(), ZYK_FILES_CONFIGURATION), 0);
  // Setting the folder again raises the flag once more, so the next update resets it again; that
  // reset fails with -996, which must surface as the exception's status with UpdateParamAttrs as
  // its origin.
  ZykTopoTest::SetDirectory(element(), ZYK_FILES_CONFIGURATION, "C:/Other");
  ZykTopoTest::EngineJournal journal;
  journal.FailCall("ZykGlobalParams_ResetDirChange", 1, -996);
  const auto error = Tl::Testing::CatchTlException([&] { list.UpdateParamAttrs(element()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), -996);
  EXPECT_EQ(error->Origin(), "TgIoCalibrationFileList::FileNameList::UpdateParamAttrs");
}

TEST_F(TgIo_CalibrationFileList, FailedSetupInGetThrows) {
  ZykTopoTest::EngineJournal journal;
  // A failing input-file setup inside Get must throw with GetParamAttrs as its origin.
  journal.FailCall("ZYKElementInputFiles_Setup", 1, -994);
  const auto error = Tl::Testing::CatchTlException([&] { list.GetParamAttrs(element()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Origin(), "TgIoCalibrationFileList::FileNameList::GetParamAttrs");
}
