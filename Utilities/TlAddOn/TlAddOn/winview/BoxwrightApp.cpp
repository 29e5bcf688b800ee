#include "BoxwrightApp.h"

#include "BoxwrightWindow.h"
#include "WinPorts.h"

#include <objbase.h>

namespace TlAddOn {

namespace {

// The folder picker needs COM on the dialog thread.
struct ComApartment {
  bool on = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (on) CoUninitialize();
  }
};

} // namespace

bool CBoxwrightApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  ComApartment com;
  BoxwrightWindow window;
  if (!window.Create()) return false;
  WinPickers pickers(window);
  WinMessageBoxes boxes(window);
  SpawnRunner runner;
  SystemClock clock;
  ThreadExecutor executor(window.PostToDialog());
  CBoxwrightDlg dlg({window, pickers, boxes, runner, clock, executor});
  window.Attach(dlg);
  ShowWindow(window.Handle(), SW_SHOW);
  window.RunMessageLoop();
  // Closing waits for a running injector; it is never killed.
  ShowWindow(window.Handle(), SW_HIDE);
  executor.Shutdown();
  window.DropPostedCompletions();
  window.Detach();
  return false;
}

} // namespace TlAddOn
