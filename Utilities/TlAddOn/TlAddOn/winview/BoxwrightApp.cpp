#include "BoxwrightApp.h"

#include "BoxwrightWindow.h"
#include "WinPorts.h"

#include <iostream>
#include <objbase.h>
#include <string>
#include <zApi/zWinText.h>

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

// The system's text for `error`, with its number.
std::wstring SystemReason(DWORD error) {
  if (error == 0) return L"the system gave no reason";
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length > 0 && text ? std::wstring(text, length) : std::wstring(L"unknown error");
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
    reason.pop_back();
  return reason + L" (error " + std::to_wstring(error) + L")";
}

// Whether this process's window station has a display that someone sees. A service's station (and any
// other made without WSF_VISIBLE) has none: a message box there waits for ever for a click nobody can
// give.
bool OnVisibleStation() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  const HWINSTA station = GetProcessWindowStation();
  return station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Whether this thread has a desktop whose window a dialog can go on. Without one (no display, or a
// desktop the process may not use) the system refuses the dialog as an invalid window handle: the
// handle it means is the desktop's, which the program never names.
bool HasDesktop() {
  const HWND desktop = GetDesktopWindow();
  return GetThreadDesktop(GetCurrentThreadId()) != nullptr && desktop != nullptr && IsWindow(desktop);
}

// A dialog that cannot be shown is a failure the user must learn of: on the error stream and to a
// debugger (where a program started without a window system can still be heard), then in a message
// box where the station has a display to show it on. What is missing goes beside the system's text.
void ReportNoDialog(DWORD error) {
  std::wstring text = L"TlAddOn cannot show its dialog: ";
  if (error == ERROR_INVALID_WINDOW_HANDLE || !HasDesktop())
    text += L"there is no desktop to show it on (it needs a user's desktop with a display); the system says: ";
  text += SystemReason(error);
  std::cerr << zApi::win::Utf8(text) << std::endl;
  OutputDebugStringW((text + L"\n").c_str());
  if (OnVisibleStation()) MessageBoxW(nullptr, text.c_str(), L"TlAddOn", MB_OK | MB_ICONERROR);
}

} // namespace

bool CBoxwrightApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  ComApartment com;
  BoxwrightWindow window;
  if (!window.Create()) {
    const DWORD error = GetLastError();
    ReportNoDialog(error);
    exitCode_ = 1;
    return false;
  }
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
