// The manager's dialog as the Windows API makes it: dialog 102 from the program's resources, driven
// by a dialog procedure. It shows the core's state and forwards the user's actions to it; it keeps no
// state of its own. Workers reach it only through posted messages.
#pragma once
#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include "BoxwrightDlg.h"
#include "DialogRules.h"
#include "LoadingDlg.h"
#include "SystemPorts.h"

namespace TlAddOn {

// A completion posted by a worker; its lParam owns a heap Completion.
inline constexpr UINT kCompletionMessage = WM_APP + 1;

class BoxwrightWindow : public View {
public:
  BoxwrightWindow() = default;
  BoxwrightWindow(const BoxwrightWindow&) = delete;
  BoxwrightWindow& operator=(const BoxwrightWindow&) = delete;
  ~BoxwrightWindow() override;

  // Creates the dialog (modeless, hidden) from the resources of the running program.
  bool Create();
  // Connects the core; its OnInitDialog then fills the dialog. Detach before the core goes.
  void Attach(CBoxwrightDlg& dlg);
  void Detach() { dlg_ = nullptr; }
  HWND Handle() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  const CLoadingDlg& Busy() const { return busy_; }
  // Whether the dialog has been ended (Close, Esc).
  bool Ended() const { return ended_; }
  // Runs the messages of the thread until the dialog has ended.
  void RunMessageLoop();
  // Hands completions to this dialog's thread, to run there in the order posted.
  ThreadExecutor::Post PostToDialog() const;
  // Frees the completions still queued (run once no worker posts any more).
  void DropPostedCompletions();

  void Refresh(ViewPart part) override;
  void EndDialog() override;

private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void InitDialog();
  void OnCommand(int id, int code);
  bool OnNotify(const NMHDR& header, LRESULT& result);
  LRESULT CustomDraw(const NMLVCUSTOMDRAW& draw) const;
  void ShowControls();
  void ShowTools();
  void ShowDependencies();
  void ShowLog();
  void SetText(int id, const std::string& text);
  POINT DialogCentre() const;

  HWND hwnd_ = nullptr;
  CBoxwrightDlg* dlg_ = nullptr;
  CLoadingDlg busy_;
  HICON icon_ = nullptr;
  SIZE fixedSize_{0, 0};
  bool ended_ = false;
  int rendering_ = 0; // the view is setting controls: their notifications are not the user's
};

} // namespace TlAddOn
