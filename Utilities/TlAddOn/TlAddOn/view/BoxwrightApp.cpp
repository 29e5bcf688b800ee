#include "BoxwrightApp.h"

#include "BoxwrightView.h"
#include "QtPorts.h"

namespace TlAddOn {

bool CBoxwrightApp::InitInstance() {
  QWidget* parent = nullptr;
  QtPickers pickers(parent);
  QtMessageBoxes boxes(parent);
  SpawnRunner runner;
  SystemClock clock;
  ThreadExecutor executor(PostToDialogThread());
  BoxwrightView view;
  parent = &view;
  CBoxwrightDlg dlg({view, pickers, boxes, runner, clock, executor});
  view.Attach(dlg);
  view.exec();
  // Closing waits for a running injector; it is never killed.
  view.hide();
  executor.Shutdown();
  return false;
}

} // namespace TlAddOn
