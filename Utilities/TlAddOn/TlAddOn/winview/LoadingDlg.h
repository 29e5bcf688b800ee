// The busy animation (dialog 103): a see-through pop-up without caption whose eight frames are shown
// in turn over the centre of the main dialog, and the about box (dialog 100).
#pragma once
#include <windows.h>

namespace TlAddOn {

class CLoadingDlg {
public:
  static constexpr int kFrames = 8;
  static constexpr BYTE kOpacity = 120; // of 255

  CLoadingDlg() = default;
  CLoadingDlg(const CLoadingDlg&) = delete;
  CLoadingDlg& operator=(const CLoadingDlg&) = delete;
  ~CLoadingDlg();

  // Creates the pop-up hidden, owned by `owner`.
  bool Create(HWND owner);
  HWND Handle() const { return hwnd_; }
  int Frame() const { return frame_; }
  // Shows the frame at the index, hides the one before, centres the pop-up on `centre` (screen
  // coordinates) and moves on to the next frame.
  void Step(POINT centre);

private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
  int frame_ = 0;
};

class CAboutDlg {
public:
  // Shows the about box modally over `owner`.
  static void DoModal(HWND owner);
};

} // namespace TlAddOn
