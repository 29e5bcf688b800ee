// A picture of the manager's dialog after it has loaded a firmware container through the injector
// and added tool packages: the pickers answer with the files given, message boxes are printed.
//   TlAddOnSnapshot <firmware.dat> <out.png> [package.tar...]
// Runs in the folder that holds the injector, as the manager does.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <iostream>

#include "BoxwrightView.h"
#include "QtPorts.h"

namespace {

using namespace TlAddOn;

class ScriptedPickers : public Pickers {
public:
  std::vector<std::vector<std::string>> answers;
  std::vector<std::string> OpenFiles(const FileDialogSpec&) override {
    if (answers.empty()) return {};
    std::vector<std::string> next = answers.front();
    answers.erase(answers.begin());
    return next;
  }
  std::optional<std::string> PickFolder(const std::string&, const std::string&) override { return std::nullopt; }
};

class PrintedBoxes : public MessageBoxes {
public:
  void Show(const std::string& text, BoxIcon) override { std::cout << "message box: " << text << "\n"; }
  bool AskYesNo(const std::string& text) override {
    std::cout << "question (answered No): " << text << "\n";
    return false;
  }
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: TlAddOnSnapshot <firmware.dat> <out.png> [package.tar...]\n";
    return 1;
  }
  QApplication app(argc, argv);
  ScriptedPickers pickers;
  pickers.answers.push_back({argv[1]});
  std::vector<std::string> packages(argv + 3, argv + argc);
  PrintedBoxes boxes;
  SpawnRunner runner;
  SystemClock clock;
  ThreadExecutor executor(PostToDialogThread());
  BoxwrightView view;
  CBoxwrightDlg dlg({view, pickers, boxes, runner, clock, executor}, {"", "./Default.ini"});
  view.Attach(dlg);
  view.show();

  view.Controls().loadFirmware->click();
  QElapsedTimer waited;
  waited.start();
  while (dlg.Working() && waited.elapsed() < 120000) {
    app.processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  if (!packages.empty()) {
    pickers.answers.push_back(packages);
    view.Controls().addPackages->click();
  }
  app.processEvents();

  const bool saved = view.grab().save(QString::fromLocal8Bit(argv[2]), "PNG");
  for (const ToolItem& tool : dlg.Tools())
    std::cout << "tool row: [" << (tool.checked ? "x" : " ") << "] " << tool.col[kToolName] << " "
              << tool.col[kToolVersion] << " (" << tool.col[kToolSource] << ")\n";
  for (auto it = dlg.Log().rbegin(); it != dlg.Log().rend(); ++it)
    std::cout << "log: " << it->col[kLogTime] << " " << it->col[kLogType] << " " << it->col[kLogText] << "\n";
  view.hide();
  executor.Shutdown();
  if (!saved) {
    std::cerr << "TlAddOnSnapshot: cannot write " << argv[2] << "\n";
    return 1;
  }
  return dlg.Controls().firmwareEdit.empty() ? 1 : 0;
}
