// The Qt dialog over the core, offscreen: controls and columns, user actions through the widgets,
// colours, the busy state and the developer controls.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <ZykFixtures.h>
#include <gtest/gtest.h>
#include <thread>

#include "BoxwrightView.h"
#include "ManagerFakes.h"
#include "QtPorts.h"
#include "SystemPorts.h"

namespace {

using namespace TlAddOnTests;

// Pictures of the dialog for a person to look at: <test program's folder>/../view-screens/NAME.png.
void Screenshot(QWidget& dialog, const std::string& name) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../view-screens";
  QDir().mkpath(folder);
  EXPECT_TRUE(dialog.grab().save(folder + "/" + QString::fromStdString(name) + ".png")) << name;
}

// The dialog over fake ports, in a temporary folder with a stand-in injector.
class TlAddOn_View : public ::testing::Test {
protected:
  TlAddOn_View() : folder_(ZykFixtures::MakeTempFolder("tladdon-view")) {
    ZykFixtures::WriteFile(folder_ + "/TlZykUtil", "");
    dlg_ = std::make_unique<CBoxwrightDlg>(ManagerPorts{view_, pickers_, boxes_, runner_, clock_, executor_},
                                           ManagerEnvironment{folder_, folder_ + "/Default.ini"});
    view_.Attach(*dlg_);
    view_.show();
  }
  ~TlAddOn_View() override {
    view_.hide();
    std::filesystem::remove_all(folder_);
  }
  const BoxwrightView::Widgets& W() { return view_.Controls(); }
  std::string Package(const std::string& name, const std::string& version, const std::string& files = "") {
    const std::string path = folder_ + "/" + name + ".tar";
    ZykFixtures::WriteTar(path, {{"zyk_manifest.xml", PackageManifest(version, name, files)}});
    return path;
  }
  void LoadFirmware(const std::string& uniMani) {
    ZykFixtures::WriteFile(folder_ + "/fw.dat", "x");
    pickers_.files.push_back({folder_ + "/fw.dat"});
    runner_.onRun = FakeInjector(uniMani);
    QTest::mouseClick(W().loadFirmware, Qt::LeftButton);
    executor_.RunAll();
  }
  // A double click as a user makes it: press, release, then the second press as a double click.
  void DoubleClick(QTreeWidget* list, int row, int column) {
    const QPoint at = CellCentre(list, row, column);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  QPoint CellCentre(QTreeWidget* list, int row, int column) {
    return list->visualItemRect(list->topLevelItem(row)).center() +
           QPoint(list->header()->sectionViewportPosition(column) + list->columnWidth(column) / 2 -
                      list->visualItemRect(list->topLevelItem(row)).center().x(),
                  0);
  }

  std::string folder_;
  BoxwrightView view_;
  FakePickers pickers_;
  FakeBoxes boxes_;
  FakeRunner runner_;
  FixedClock clock_;
  QueuedExecutor executor_;
  std::unique_ptr<CBoxwrightDlg> dlg_;
};

TEST_F(TlAddOn_View, ShowsEveryControlAndColumn) {
  EXPECT_EQ(view_.windowTitle(), "TlPryx Add-on Tool Manager");
  EXPECT_EQ(W().versionLabel->text(), "Not Loaded");
  EXPECT_EQ(W().prefixEdit->text(), "NewCustom");
  EXPECT_EQ(W().sourceCaption->text(), "TlPryx Firmware");
  EXPECT_TRUE(W().firmwareRadio->isChecked());
  EXPECT_EQ(W().folderRadio->text(), "PC Utilities 'TlPryx' folder");
  EXPECT_EQ(W().addPackages->text(), "Add Tool Packages...");
  for (QWidget* hidden : std::initializer_list<QWidget*>{W().folderEdit, W().loadFolder, W().selectZykUtil,
                                                         W().injectorEdit, W().commandEdit, W().remove, W().busy})
    EXPECT_FALSE(hidden->isVisible());
  const QTreeWidgetItem* header = W().tools->headerItem();
  const char* titles[] = {"", "", "Tool Name", "Version", "Plaform", "Source", "ID", "ExtVerCnflt", "FWVerCnflt", "PFVerCnflt"};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(header->text(c).toStdString(), titles[c]) << c;
  for (int c : {1, 4, 7, 8, 9}) EXPECT_TRUE(W().tools->isColumnHidden(c)) << c;
  EXPECT_EQ(W().tools->columnWidth(2), 220);
  EXPECT_EQ(W().dependencies->headerItem()->text(3), "Verfied");
  EXPECT_EQ(W().dependencies->headerItem()->text(4), "Comfict");
  EXPECT_TRUE(W().log->isHeaderHidden());
  ASSERT_EQ(W().log->topLevelItemCount(), 1);
  EXPECT_EQ(W().log->topLevelItem(0)->text(1), "Program Ready");
  // The dialog keeps its first size.
  const QSize size = view_.size();
  view_.resize(size + QSize(100, 100));
  EXPECT_EQ(view_.size(), size);
}

TEST_F(TlAddOn_View, AddToggleAndHeaderClickThroughTheWidgets) {
  LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
  pickers_.files.push_back({Package("Good", "14.2"), Package("Old", "13.1")});
  QTest::mouseClick(W().addPackages, Qt::LeftButton);
  QTreeWidget* tools = W().tools;
  ASSERT_EQ(tools->topLevelItemCount(), 3);
  EXPECT_EQ(tools->topLevelItem(1)->text(kToolName), "Good");
  EXPECT_EQ(tools->topLevelItem(2)->text(kToolSource), "Old.tar");
  EXPECT_EQ(tools->topLevelItem(0)->checkState(0), Qt::Checked);

  // Double click toggles; a row that does not fit the firmware stays unchecked and grey.
  DoubleClick(tools, 1, kToolName);
  EXPECT_EQ(tools->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_TRUE(dlg_->Tools()[1].checked);
  DoubleClick(tools, 2, kToolName);
  EXPECT_EQ(tools->topLevelItem(2)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(tools->topLevelItem(2)->background(kToolName).color(), BoxwrightView::kGrey);
  EXPECT_EQ(tools->topLevelItem(1)->background(kToolName).color(), BoxwrightView::kWhite);
  // Its check box cannot check it either.
  tools->topLevelItem(2)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(tools->topLevelItem(2)->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(dlg_->Tools()[2].checked);

  // The check column's header: some checked, so all go; then all that may.
  QHeaderView* h = tools->header();
  const QPoint check(h->sectionViewportPosition(0) + 5, h->height() / 2);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, check);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(tools->topLevelItem(r)->checkState(0), Qt::Unchecked) << r;
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, check);
  EXPECT_EQ(tools->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(tools->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(tools->topLevelItem(2)->checkState(0), Qt::Unchecked);

  // A click selects the row and makes it the selected tool.
  QTest::mouseClick(tools->viewport(), Qt::LeftButton, {}, CellCentre(tools, 1, kToolName));
  EXPECT_EQ(dlg_->SelectedToolId(), 2);
  EXPECT_TRUE(tools->topLevelItem(1)->isSelected());
}

TEST_F(TlAddOn_View, DependencyAndLogColours) {
  const auto ext = [](const std::string& v) {
    return "<File type=\"ExtLib\" version=\"" + v + "\"><Source>libcv.so</Source><Destination/></File>";
  };
  pickers_.files.push_back({Package("A", "*", ext("2.0")), Package("B", "*", ext("2.1"))});
  QTest::mouseClick(W().addPackages, Qt::LeftButton);
  QTreeWidget* deps = W().dependencies;
  ASSERT_EQ(deps->topLevelItemCount(), 2);
  EXPECT_EQ(deps->topLevelItem(0)->foreground(1).color(), BoxwrightView::kBlack);
  EXPECT_EQ(deps->topLevelItem(1)->foreground(1).color(), BoxwrightView::kRed);
  EXPECT_EQ(W().tools->topLevelItem(1)->foreground(kToolName).color(), BoxwrightView::kRed);
  QTest::mouseClick(W().tools->viewport(), Qt::LeftButton, {}, CellCentre(W().tools, 1, kToolName));
  EXPECT_EQ(deps->topLevelItem(1)->background(1).color(), BoxwrightView::kGrey); // the selected tool's row
  EXPECT_EQ(deps->topLevelItem(0)->background(1).color(), BoxwrightView::kWhite);
  EXPECT_EQ(deps->topLevelItem(0)->foreground(1).color(), BoxwrightView::kRed);

  dlg_->AddLog("bad", 0, 2, false);
  dlg_->AddLog("careful", 0, 1, false);
  QTreeWidget* log = W().log;
  EXPECT_EQ(log->topLevelItem(0)->text(1), "careful");
  EXPECT_EQ(log->topLevelItem(0)->foreground(1).color(), BoxwrightView::kBlack);
  EXPECT_EQ(log->topLevelItem(1)->foreground(1).color(), BoxwrightView::kRed);
  EXPECT_EQ(log->topLevelItem(1)->text(2), "Error");
  EXPECT_EQ(log->topLevelItem(1)->background(1).color(), BoxwrightView::kWhite);
  QTest::mouseClick(W().clearLog, Qt::LeftButton);
  EXPECT_EQ(log->topLevelItemCount(), 0);
}

TEST_F(TlAddOn_View, BusyWhileTheInjectorRuns) {
  LoadFirmware(UnifiedManifest("14.2.3", {"Sort"}));
  pickers_.files.push_back({Package("Good", "*")});
  QTest::mouseClick(W().addPackages, Qt::LeftButton);
  DoubleClick(W().tools, 1, kToolName);
  QTest::mouseClick(W().run, Qt::LeftButton);
  ASSERT_EQ(executor_.jobs.size(), 1u);
  EXPECT_TRUE(W().busy->isVisible());
  // Nothing that starts or changes a load or a run can be pressed meanwhile.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           W().loadFirmware, W().loadFolder, W().firmwareRadio, W().folderRadio, W().addPackages, W().selectZykUtil,
           W().remove, W().run, W().reset, W().close})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  Screenshot(view_, "busy");
  // The frames turn on the dialog thread's timer.
  const int frame = W().busy->Frame();
  QTest::qWait(120);
  EXPECT_NE(W().busy->Frame(), frame);
  // Closing meanwhile is the Close button's way, which is disabled: nothing ends.
  executor_.RunAll();
  EXPECT_FALSE(W().busy->isVisible());
  EXPECT_TRUE(W().run->isEnabled() && W().close->isEnabled());
  EXPECT_EQ(boxes_.shown.back(), "Firmware file was created successfully.");
}

TEST_F(TlAddOn_View, DeveloperControlsModesAndClose) {
  QTest::mouseDClick(W().versionLabel, Qt::LeftButton);
  EXPECT_TRUE(W().selectZykUtil->isVisible() && W().commandEdit->isVisible() && W().remove->isVisible());
  EXPECT_FALSE(W().injectorEdit->isVisible());
  QTest::mouseDClick(W().versionLabel, Qt::LeftButton);
  EXPECT_TRUE(W().injectorEdit->isVisible());
  EXPECT_FALSE(W().commandEdit->isVisible());
  QTest::mouseDClick(W().versionLabel, Qt::LeftButton);
  EXPECT_FALSE(W().selectZykUtil->isVisible() || W().injectorEdit->isVisible() || W().remove->isVisible());

  QTest::mouseClick(W().folderRadio, Qt::LeftButton);
  EXPECT_EQ(dlg_->SourceMode(), 1);
  EXPECT_TRUE(W().folderEdit->isVisible() && W().loadFolder->isVisible());
  EXPECT_FALSE(W().firmwareEdit->isVisible() || W().prefixEdit->isVisible() || W().prefixCaption->isVisible());
  EXPECT_EQ(W().sourceCaption->text(), "Folder");

  QTest::keyClicks(W().prefixEdit, "X");
  EXPECT_EQ(dlg_->Controls().prefixEdit, "NewCustomX");

  QTest::mouseClick(W().close, Qt::LeftButton);
  EXPECT_FALSE(view_.isVisible());
  EXPECT_EQ(view_.result(), QDialog::Rejected);
}

// What the lists show: every character of a name, every line of a message at a row height of its own.
TEST_F(TlAddOn_View, ListsShowWholeTexts) {
  const auto ext = [](const std::string& source) {
    return "<File type=\"ExtLib\" version=\"2.0\"><Source>" + source + "</Source><Destination/></File>";
  };
  pickers_.files.push_back({Package("ToolC_old", "*", ext("lib/libdep.so")), Package("ToolC old", "*", ext("lib\\libcv.so"))});
  QTest::mouseClick(W().addPackages, Qt::LeftButton);
  QTreeWidget* tools = W().tools;
  ASSERT_EQ(tools->topLevelItemCount(), 2);
  // An underscore must show: in the cell of "ToolC_old.tar", where the underscore stands between "ToolC"
  // and "old" there is ink (the grid lines are light).
  QRect rect = tools->visualItemRect(tools->topLevelItem(0));
  rect.setLeft(tools->header()->sectionViewportPosition(kToolSource));
  rect.setWidth(tools->columnWidth(kToolSource));
  const QImage cell = tools->viewport()->grab(rect).toImage();
  const auto dark = [&](int x, int y) { return qGray(cell.pixel(x, y)) < 100; };
  int textLeft = -1;
  for (int x = 0; x < cell.width() && textLeft < 0; ++x)
    for (int y = 0; y < cell.height(); ++y)
      if (dark(x, y)) textLeft = x;
  ASSERT_GE(textLeft, 0);
  const QFontMetrics metrics(tools->font());
  int ink = 0;
  for (int x = textLeft + metrics.horizontalAdvance("ToolC") + 1; x < textLeft + metrics.horizontalAdvance("ToolC_") - 1; ++x)
    for (int y = 0; y < cell.height(); ++y) ink += dark(x, y) ? 1 : 0;
  EXPECT_GE(ink, 2);
  EXPECT_EQ(W().dependencies->topLevelItem(0)->text(kDepName), "libdep.so");
  EXPECT_EQ(W().dependencies->topLevelItem(1)->text(kDepName), "libcv.so");
  Screenshot(view_, "tool-names");

  // A message of two lines takes two lines; the rows of one line keep one.
  dlg_->AddLog("one line", 0, 0, false);
  dlg_->AddLog("Fail to load firmware file.\n(No xml file)", 0, 2, false);
  dlg_->AddLog("after it", 0, 0, false);
  QTreeWidget* log = W().log;
  const int lineHeight = log->fontMetrics().lineSpacing();
  const int twoLines = log->visualItemRect(log->topLevelItem(1)).height();
  EXPECT_GE(twoLines, 2 * lineHeight);
  for (int row : {0, 2}) EXPECT_LT(log->visualItemRect(log->topLevelItem(row)).height(), 2 * lineHeight) << row;
  Screenshot(view_, "log-lines");
}

TEST_F(TlAddOn_View, AFailedLoadShowsNothingOfThePreviousSource) {
  LoadFirmware("<ZykAppPackage><BeVersion>14.2.3</BeVersion><ZykApp name=\"Sort\"><File type=\"ExtLib\" version=\"1\">"
               "<Source>libdep.so</Source><Destination/></File></ZykApp></ZykAppPackage>");
  ASSERT_EQ(W().dependencies->topLevelItemCount(), 1);
  EXPECT_EQ(W().versionLabel->text(), "14.2.3");
  runner_.onRun = [](const std::vector<std::string>&) { return Exited(1, "", "TlZykUtil: Failed to extract manifest file.\n"); };
  pickers_.files.push_back({folder_ + "/fw.dat"});
  QTest::mouseClick(W().loadFirmware, Qt::LeftButton);
  executor_.RunAll();
  EXPECT_EQ(W().tools->topLevelItemCount(), 0);
  EXPECT_EQ(W().dependencies->topLevelItemCount(), 0);
  EXPECT_EQ(W().versionLabel->text(), "Not Loaded");
  EXPECT_EQ(W().log->topLevelItem(0)->text(1), "TlZykUtil: Failed to extract manifest file.");
  Screenshot(view_, "failed-load");
}

TEST(TlAddOn_ViewThreads, TheInjectorRunsOnAWorkerAndItsResultReachesTheDialogThread) {
  const std::string folder = ZykFixtures::MakeTempFolder("tladdon-threads");
  ZykFixtures::WriteFile(folder + "/TlZykUtil", "");
  ZykFixtures::WriteFile(folder + "/fw.dat", "x");
  FakePickers pickers;
  pickers.files.push_back({folder + "/fw.dat"});
  FakeBoxes boxes;
  FakeRunner runner;
  std::atomic<bool> release{false};
  std::thread::id runnerThread;
  runner.onRun = [&](const std::vector<std::string>& argv) {
    runnerThread = std::this_thread::get_id();
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ZykFixtures::WriteFile(argv.at(2), UnifiedManifest("14.2.3", {"Sort"}));
    return Exited(0);
  };
  FixedClock clock;
  ThreadExecutor executor(PostToDialogThread());
  {
    BoxwrightView view;
    CBoxwrightDlg dlg({view, pickers, boxes, runner, clock, executor}, {folder, folder + "/Default.ini"});
    view.Attach(dlg);
    view.show();
    QTest::mouseClick(view.Controls().loadFirmware, Qt::LeftButton);
    // However long the injector takes, the dialog stays busy and keeps painting its frames.
    // The frame is awaited, not slept for: on a loaded machine the animation timer may fire late.
    const int frame = view.Controls().busy->Frame();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.Controls().busy->Frame() != frame; }, 10000));
    EXPECT_TRUE(dlg.Working());
    EXPECT_TRUE(view.Controls().busy->isVisible());
    EXPECT_FALSE(view.Controls().run->isEnabled());
    release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.Working(); }, 10000));
    EXPECT_NE(runnerThread, std::this_thread::get_id());
    EXPECT_EQ(view.Controls().tools->topLevelItemCount(), 1);
    EXPECT_EQ(view.Controls().versionLabel->text(), "14.2.3");
    EXPECT_TRUE(view.Controls().run->isEnabled());
    executor.Shutdown();
  }
  std::filesystem::remove_all(folder);
}

// Without a display the manager says what is missing (a display, through the platform plug-in Qt
// tried) and ends with a status, where Qt alone would abort with the advice to reinstall it. A plug-in
// that does not exist fails as Qt's default one does where nothing is there to connect to.
TEST(TlAddOn_ViewProgram, WithoutADisplayItSaysWhatIsMissing) {
  const std::string folder = ZykFixtures::MakeTempFolder("tladdon-nodisplay");
  const std::string program = ZykFixtures::ProgramFolder() + "/" + ZykFixtures::ProgramName("TlAddOn");
  for (const std::string platform : {"xcb", "zyk-no-such-platform"}) {
    SCOPED_TRACE(platform);
    const ZykFixtures::RunResult run =
        ZykFixtures::Run(program, {}, folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", platform}});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("TlAddOn cannot show its dialog: no display to show it on through Qt's platform plug-in \"" +
                           platform + "\" (DISPLAY not set, WAYLAND_DISPLAY not set); it needs a desktop."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
  }
  std::filesystem::remove_all(folder);
}

} // namespace

// The application lives for the whole run, on main's stack, so that it goes before Qt's own globals.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
