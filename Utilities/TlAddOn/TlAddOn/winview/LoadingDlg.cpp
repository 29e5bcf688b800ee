/*
 * Draws the busy pop-up and drives it, and shows the about box. Create makes the pop-up hidden and
 * layered with a fixed alpha. Step, called from the main dialog's timer, shows one frame control,
 * hides the one before it and centres the pop-up again. Proc answers WM_DRAWITEM for the frame ids
 * by calling DrawFrame, which paints the ring with its brightest dot at that control's index.
 */
#include "LoadingDlg.h"

#include <algorithm>
#include <cmath>

#include "Resource.h"

namespace TlAddOn {

namespace {

// One frame: eight dots on a ring, the lit one `frame` steps round from the top.
void DrawFrame(HDC dc, const RECT& area, int frame) {
  HBRUSH back = CreateSolidBrush(RGB(40, 40, 40));
  FillRect(dc, &area, back);
  DeleteObject(back);
  const double cx = (area.left + area.right) / 2.0;
  const double cy = (area.top + area.bottom) / 2.0;
  // For a 100-pixel side, the ring's radius is 32 and each dot's radius is 7.
  const double side = std::min(area.right - area.left, area.bottom - area.top);
  const double ring = side * 0.32;
  const double dot = side * 0.07;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < CLoadingDlg::kFrames; ++i) {
    // i = 0 sits at -90 degrees, which is the top, since screen y grows downwards; the dots then
    // go clockwise.
    const double angle = 2.0 * M_PI * i / CLoadingDlg::kFrames - M_PI / 2.0;
    // age is how many steps a dot lies behind the lit one, from 0 to 7. light falls by 25 per
    // step, from 255 to 80. For frame 3, dot 3 is RGB(204, 229, 255) and dot 2, of age 1 with
    // light 230, is RGB(184, 207, 230).
    const int age = (frame - i + CLoadingDlg::kFrames) % CLoadingDlg::kFrames;
    const int light = 255 - age * 25;
    HBRUSH brush = CreateSolidBrush(RGB(light * 80 / 100, light * 90 / 100, light));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const double x = cx + ring * std::cos(angle);
    const double y = cy + ring * std::sin(angle);
    Ellipse(dc, static_cast<int>(std::lround(x - dot)), static_cast<int>(std::lround(y - dot)),
            static_cast<int>(std::lround(x + dot)), static_cast<int>(std::lround(y + dot)));
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
  SelectObject(dc, oldPen);
}

} // namespace

CLoadingDlg::~CLoadingDlg() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool CLoadingDlg::Create(HWND owner) {
  hwnd_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_LOADING), owner, Proc, 0);
  if (!hwnd_) return false;
  // The layered style must be set before SetLayeredWindowAttributes can apply the opacity of 120
  // out of 255.
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(hwnd_, 0, kOpacity, LWA_ALPHA);
  frame_ = 0;
  ShowWindow(hwnd_, SW_HIDE);
  return true;
}

void CLoadingDlg::Step(POINT centre) {
  if (!hwnd_) return;
  // With frame_ at 0, control IDC_FRAME_FIRST + 0 is shown, + 7 is hidden, and frame_ becomes 1.
  const int previous = (frame_ + kFrames - 1) % kFrames;
  ShowWindow(GetDlgItem(hwnd_, IDC_FRAME_FIRST + frame_), SW_SHOWNA);
  ShowWindow(GetDlgItem(hwnd_, IDC_FRAME_FIRST + previous), SW_HIDE);
  RECT r{};
  GetWindowRect(hwnd_, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // A pop-up 100 pixels wide centred on x 500 is placed at left 450; the size and Z order are
  // kept.
  SetWindowPos(hwnd_, nullptr, centre.x - width / 2, centre.y - height / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame_ = (frame_ + 1) % kFrames;
}

INT_PTR CALLBACK CLoadingDlg::Proc(HWND, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    return FALSE; // the pop-up never takes the focus
  case WM_DRAWITEM: {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Controls outside the eight frame ids get FALSE and are drawn by default.
    const int frame = static_cast<int>(item->CtlID) - IDC_FRAME_FIRST;
    if (frame < 0 || frame >= kFrames) return FALSE;
    DrawFrame(item->hDC, item->rcItem, frame);
    return TRUE;
  }
  default:
    return FALSE;
  }
}

namespace {

INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG:
    return TRUE;
  case WM_COMMAND:
    // OK and Cancel both close the box and return the button's id.
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      EndDialog(hwnd, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  default:
    return FALSE;
  }
}

} // namespace

void CAboutDlg::DoModal(HWND owner) {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc, 0);
}

} // namespace TlAddOn
