/*
 * Runs the main dialog as a modeless window on the program's own message loop. Create builds it
 * from the resources, and Proc stores the object pointer at WM_INITDIALOG and hands every later
 * message to OnMessage. Attach then connects the CBoxwrightDlg core and fills every part of the
 * view. User actions arrive as WM_COMMAND and WM_NOTIFY and go to the core's handlers, while the
 * core calls Refresh to copy its state into the controls; rendering_ counts those refreshes so
 * that the notifications they cause are not sent back. Workers reach the dialog's thread only
 * through PostToDialog, whose heap completions OnMessage runs, and DropPostedCompletions frees any
 * left once the workers have stopped.
 */
#include "BoxwrightWindow.h"

#include <memory>
#include <zApi/zWinText.h>

#include "Resource.h"

namespace TlAddOn {

namespace {

// The animation timer's id and period: at 50 ms a step and eight frames, the ring turns once every
// 400 ms.
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kAnimationMs = 50;

std::wstring Wide(const std::string& text) { return zApi::win::Wide(text); }

// Paths are kept with '/' between names; the dialog shows them as the system writes them.
std::string SystemForm(std::string path) {
  // Example: "tools/bin/a.exe" is shown as "tools\bin\a.exe"; no other character changes.
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

COLORREF Colour(Rgb c) { return RGB(c.r, c.g, c.b); }

// Column c becomes sub-item c. The wide title lives until the synchronous send has returned, so
// the pointer handed to the list stays valid while the list reads it.
template <size_t N>
void AddColumns(HWND list, const std::array<ColumnSpec, N>& columns) {
  for (size_t c = 0; c < N; ++c) {
    std::wstring title = Wide(columns[c].title);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    // Only Align::Centre gives a centred column; every other alignment is left.
    column.fmt = columns[c].align == Align::Centre ? LVCFMT_CENTER : LVCFMT_LEFT;
    column.cx = columns[c].width;
    column.pszText = title.data();
    column.iSubItem = static_cast<int>(c);
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
}

// Makes the list hold exactly `count` rows.
void Resize(HWND list, size_t count) {
  // Rows are removed and added only at the end. With 5 rows and a count of 3, rows 4 and 3 are
  // deleted; with 3 rows and a count of 5, blank rows 3 and 4 are inserted, and SetCells fills
  // them afterwards.
  size_t have = static_cast<size_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  while (have > count) SendMessageW(list, LVM_DELETEITEM, --have, 0);
  while (have < count) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(have++);
    item.pszText = const_cast<wchar_t*>(L"");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// Cell c goes to sub-item c of the row; sub-item 0 is the row's own text.
template <size_t N>
void SetCells(HWND list, size_t row, const std::array<std::string, N>& cells) {
  for (size_t c = 0; c < N; ++c) {
    std::wstring text = Wide(cells[c]);
    LVITEMW item{};
    item.iSubItem = static_cast<int>(c);
    item.pszText = text.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  }
}

// Only the bits in `mask` change; the row's other state bits are left as they were.
void SetState(HWND list, size_t row, UINT state, UINT mask) {
  LVITEMW item{};
  item.stateMask = mask;
  item.state = state;
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

} // namespace

BoxwrightWindow::~BoxwrightWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

// `this` travels as the creation parameter, and Proc picks it up at WM_INITDIALOG. Returns false
// when the dialog could not be made.
bool BoxwrightWindow::Create() {
  hwnd_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TLADDON_DIALOG), nullptr, Proc,
                             reinterpret_cast<LPARAM>(this));
  return hwnd_ != nullptr;
}

// hwnd_ is set here because CreateDialogParamW has not yet returned when InitDialog runs and needs
// it. Messages sent before WM_INITDIALOG find no pointer and get FALSE, which leaves them to the
// default handling.
INT_PTR CALLBACK BoxwrightWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<BoxwrightWindow*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<BoxwrightWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

void BoxwrightWindow::InitDialog() {
  // The about item on the system menu.
  wchar_t about[128] = {};
  // The about item is added only when its string loads; otherwise the system menu stays unchanged.
  if (LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 128) > 0) {
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  // The same icon serves the big and small slots and is kept for the answer to WM_QUERYDRAGICON.
  icon_ = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

  const HWND tools = Item(kIdToolList);
  // Check boxes and the other extended styles apply to the tool list only; the other two lists get
  // columns and nothing else.
  const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER;
  SendMessageW(tools, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  AddColumns(tools, kToolColumnSpecs);
  AddColumns(Item(kIdDependencyList), kDependencyColumnSpecs);
  AddColumns(Item(kIdLogList), kLogColumnSpecs);

  // The size at creation becomes the size that WM_WINDOWPOSCHANGING enforces from then on.
  RECT r{};
  GetWindowRect(hwnd_, &r);
  fixedSize_ = {r.right - r.left, r.bottom - r.top};
  busy_.Create(hwnd_);
  // The busy frames turn on a timer of the dialog thread, shown or not, as long as the dialog lives.
  SetTimer(hwnd_, kAnimationTimer, kAnimationMs, nullptr);
}

// dlg_ is set before OnInitDialog so that the Refresh calls below, and any the core makes while it
// initialises, get past Refresh's check. The four Refresh calls cover every part except Busy.
void BoxwrightWindow::Attach(CBoxwrightDlg& dlg) {
  dlg_ = &dlg;
  dlg.OnInitDialog();
  Refresh(ViewPart::Controls);
  Refresh(ViewPart::ToolList);
  Refresh(ViewPart::DependencyList);
  Refresh(ViewPart::Log);
  SetFocus(Item(kIdToolList));
}

// TRUE means the message was handled. Results that carry a value, such as notifications and the
// drag icon, go through DWLP_MSGRESULT, because the procedure's return value cannot carry them.
INT_PTR BoxwrightWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    InitDialog();
    return FALSE; // the focus is the tool list's, set when the core is attached
  case WM_COMMAND:
    OnCommand(LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  case WM_NOTIFY: {
    LRESULT result = 0;
    // Notifications OnNotify does not claim return FALSE, so the list's default processing still
    // runs.
    if (!OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) return FALSE;
    SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
    return TRUE;
  }
  case WM_SYSCOMMAND:
    // The system uses the low four bits of a WM_SYSCOMMAND code, so they are masked off before the
    // compare.
    if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
      CAboutDlg::DoModal(hwnd_);
      return TRUE;
    }
    return FALSE;
  case WM_WINDOWPOSCHANGING: {
    // The dialog keeps its first size.
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    // A size of zero means InitDialog has not recorded one yet. Moves that keep the size, and a
    // minimised window, are left alone, so minimising still works.
    if (fixedSize_.cx > 0 && !(pos->flags & SWP_NOSIZE) && !IsIconic(hwnd_)) {
      pos->cx = fixedSize_.cx;
      pos->cy = fixedSize_.cy;
    }
    return FALSE;
  }
  case WM_QUERYDRAGICON:
    SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(icon_));
    return TRUE;
  case WM_TIMER:
    if (wParam == kAnimationTimer) busy_.Step(DialogCentre());
    return TRUE;
  case kCompletionMessage: {
    // Ownership is taken back from the posted message: the completion is freed after it runs, and
    // also when it is empty or lParam is null.
    std::unique_ptr<Completion> done(reinterpret_cast<Completion*>(lParam));
    if (done && *done) (*done)();
    return TRUE;
  }
  case WM_DESTROY:
    KillTimer(hwnd_, kAnimationTimer);
    return FALSE;
  default:
    return FALSE;
  }
}

// Nothing reaches the core before Attach or after Detach.
void BoxwrightWindow::OnCommand(int id, int code) {
  if (!dlg_) return;
  if (id == kIdPrefix) {
    // An EN_CHANGE raised while rendering_ is nonzero comes from ShowControls writing the prefix,
    // and sending it back would echo the core's own value. For the text "ab", the length is 2, so
    // the buffer holds 3 characters, the NUL included, and is then cut back to 2.
    if (code == EN_CHANGE && rendering_ == 0) {
      const int length = GetWindowTextLengthW(Item(kIdPrefix));
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      GetWindowTextW(Item(kIdPrefix), text.data(), length + 1);
      text.resize(static_cast<size_t>(length));
      dlg_->SetPrefixText(zApi::win::Utf8(text));
    }
    return;
  }
  if (id == kIdVersion) {
    if (code == STN_DBLCLK) dlg_->OnStnDblClickVersion();
    return;
  }
  // Every other control is acted on only when clicked.
  if (code != BN_CLICKED) return;
  switch (id) {
  case kIdAddPackages: dlg_->OnBnClickedAddToolPackages(); break;
  case kIdRun: dlg_->OnBnClickedRun(); break;
  case kIdClearLog: dlg_->OnBnClickedClearLog(); break;
  case kIdLoadFirmware:
  // Both load buttons go to the same handler.
  case kIdLoadFolder: dlg_->OnBnClickedLoadSource(); break;
  case kIdReset: dlg_->OnBnClickedReset(); break;
  case kIdRemove: dlg_->OnBnClickedRemove(); break;
  case kIdFirmwareMode: dlg_->OnBnClickedFirmwareMode(); break;
  case kIdFolderMode: dlg_->OnBnClickedFolderMode(); break;
  case kIdSelectZykUtil: dlg_->OnBnClickedSelectZykUtil(); break;
  // Close and Esc; Enter does not end the dialog.
  case kIdClose: dlg_->OnBnClickedClose(); break;
  default: break;
  }
}

// Custom draw is answered for all three lists, even while rendering. Every other notification
// counts only for the tool list, once a core is attached and no refresh is under way. Returning
// false hands the result back to the default processing.
bool BoxwrightWindow::OnNotify(const NMHDR& header, LRESULT& result) {
  const int id = static_cast<int>(header.idFrom);
  if (header.code == NM_CUSTOMDRAW && (id == kIdToolList || id == kIdDependencyList || id == kIdLogList)) {
    result = CustomDraw(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
    return true;
  }
  if (id != kIdToolList || !dlg_ || rendering_ != 0) return false;
  const HWND list = Item(kIdToolList);
  switch (header.code) {
  case LVN_ITEMCHANGED: {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // iItem is -1 when one change applies to every row; such changes are ignored, as are changes
    // that do not touch the state.
    if (change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return false;
    // The XOR keeps only the bits that changed. A state image index, taken from bits 12 to 15, of
    // 2 is a ticked box and 1 an empty one.
    const UINT changed = change.uNewState ^ change.uOldState;
    // A state image of 0 is a row that has no check box yet.
    if ((changed & LVIS_STATEIMAGEMASK) && (change.uOldState & LVIS_STATEIMAGEMASK))
      dlg_->OnToolListCheck(change.iItem, ((change.uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2);
    // The whole selection is collected by walking LVM_GETNEXTITEM from -1. With rows 1 and 4
    // selected, the core receives {1, 4}.
    if (changed & LVIS_SELECTED) {
      std::vector<int> rows;
      for (int row = -1; (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                                             LVNI_SELECTED))) >= 0;)
        rows.push_back(row);
      dlg_->OnToolListSelect(rows);
    }
    return false;
  }
  case NM_CLICK: {
    const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
    // iItem is -1 when the click hits no row, and such clicks are not forwarded.
    if (click.iItem >= 0) dlg_->OnToolListClick(click.iItem);
    return false;
  }
  case NM_DBLCLK: {
    const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
    if (click.iItem >= 0) dlg_->OnToolListDoubleClick(click.iItem, click.iSubItem);
    return false;
  }
  case LVN_COLUMNCLICK:
    dlg_->OnToolListColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
    return false;
  default:
    return false;
  }
}

// At the pre-paint stage it asks for a notification per row; at each row's pre-paint it picks that
// row's colours from the core. Rows beyond the core's vectors keep black on white. The default
// branch is the log list, since OnNotify calls this for the three lists only. CDRF_NEWFONT makes
// the list use the colours written back.
LRESULT BoxwrightWindow::CustomDraw(const NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT || !dlg_) return CDRF_DODEFAULT;
  const size_t row = draw.nmcd.dwItemSpec;
  RowColours colours{kBlack, kWhite};
  switch (draw.nmcd.hdr.idFrom) {
  case kIdToolList:
    if (row < dlg_->Tools().size()) colours = ToolRowColours(dlg_->Tools()[row]);
    break;
  case kIdDependencyList:
    if (row < dlg_->Dependencies().size())
      colours = DependencyRowColours(dlg_->Dependencies()[row], dlg_->SelectedToolId());
    break;
  default:
    if (row < dlg_->Log().size()) colours = LogRowColours(dlg_->Log()[row]);
    break;
  }
  // The structure is the list's own, handed over for this row: it reads the colours back from it.
  auto& out = const_cast<NMLVCUSTOMDRAW&>(draw);
  out.clrText = Colour(colours.text);
  out.clrTextBk = Colour(colours.background);
  return CDRF_NEWFONT;
}

// rendering_ stays raised for the whole update, so notifications the controls raise meanwhile are
// not taken as the user's. It is a count, so nested refreshes stack.
void BoxwrightWindow::Refresh(ViewPart part) {
  if (!dlg_ || !hwnd_) return;
  ++rendering_;
  switch (part) {
  case ViewPart::Controls:
    ShowControls();
    break;
  case ViewPart::ToolList:
    ShowTools();
    break;
  case ViewPart::DependencyList:
    ShowDependencies();
    break;
  case ViewPart::Log:
    ShowLog();
    break;
  case ViewPart::Busy:
    // Stepping before showing places the pop-up over the dialog first. SW_SHOWNOACTIVATE keeps the
    // focus where it is.
    if (dlg_->Controls().busyShown) {
      busy_.Step(DialogCentre());
      ShowWindow(busy_.Handle(), SW_SHOWNOACTIVATE);
    } else {
      ShowWindow(busy_.Handle(), SW_HIDE);
    }
    break;
  }
  --rendering_;
}

void BoxwrightWindow::SetText(int id, const std::string& text) { SetWindowTextW(Item(id), Wide(text).c_str()); }

void BoxwrightWindow::ShowControls() {
  // Paths are shown with backslashes, while the core keeps '/'.
  const DialogControls& c = dlg_->Controls();
  SetWindowTextW(hwnd_, Wide(c.title).c_str());
  CheckDlgButton(hwnd_, kIdFirmwareMode, c.firmwareRadio ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd_, kIdFolderMode, c.folderRadio ? BST_CHECKED : BST_UNCHECKED);
  SetText(kIdSourceCaption, c.sourceCaption);
  SetText(kIdFirmwarePath, SystemForm(c.firmwareEdit));
  SetText(kIdFolderPath, SystemForm(c.folderEdit));
  SetText(kIdVersion, c.versionLabel);
  SetText(kIdInjectorPath, SystemForm(c.injectorEdit));
  SetText(kIdCommand, SystemForm(c.commandEdit));
  // Set only when it differs, so that the caret of a user typing stays where it is.
  const int length = GetWindowTextLengthW(Item(kIdPrefix));
  std::wstring prefix(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(Item(kIdPrefix), prefix.data(), length + 1);
  prefix.resize(static_cast<size_t>(length));
  if (prefix != Wide(c.prefixEdit)) SetText(kIdPrefix, c.prefixEdit);
  // SW_SHOWNA shows a control without activating it.
  const auto show = [this](int id, bool shown) { ShowWindow(Item(id), shown ? SW_SHOWNA : SW_HIDE); };
  show(kIdFirmwarePath, c.showFirmwareEdit);
  show(kIdFolderPath, c.showFolderEdit);
  show(kIdLoadFirmware, c.showFirmwareButton);
  show(kIdLoadFolder, c.showFolderButton);
  show(kIdPrefix, c.showPrefix);
  show(kIdPrefixCaption, c.showPrefix);
  show(kIdSelectZykUtil, c.showSelectZykUtil);
  show(kIdInjectorPath, c.showInjectorEdit);
  show(kIdCommand, c.showCommandEdit);
  show(kIdRemove, c.showRemove);
  // When the enabled state of the working controls changes, compared through the Run button's
  // previous state, the focus moves to the tool list so that it does not stay on a control that
  // has just been disabled.
  const bool wasEnabled = IsWindowEnabled(Item(kIdRun)) != FALSE;
  for (ControlId id : kControlsOffWhileWorking) EnableWindow(Item(id), c.buttonsEnabled ? TRUE : FALSE);
  if (wasEnabled != c.buttonsEnabled) SetFocus(Item(kIdToolList));
}

// Each row gets its cells, then its check box (image 2 ticked, 1 empty), then its selection and
// focus, all as the core holds them. The LVN_ITEMCHANGED notifications this raises are dropped
// because rendering_ is up. The repaint lets custom draw apply the rows' current colours.
void BoxwrightWindow::ShowTools() {
  const HWND list = Item(kIdToolList);
  const std::vector<ToolItem>& tools = dlg_->Tools();
  Resize(list, tools.size());
  for (size_t i = 0; i < tools.size(); ++i) {
    const ToolItem& tool = tools[i];
    SetCells(list, i, tool.col);
    SetState(list, i, INDEXTOSTATEIMAGEMASK(tool.checked ? 2 : 1), LVIS_STATEIMAGEMASK);
    SetState(list, i, (tool.selected ? LVIS_SELECTED : 0) | (tool.focused ? LVIS_FOCUSED : 0),
             LVIS_SELECTED | LVIS_FOCUSED);
  }
  InvalidateRect(list, nullptr, FALSE);
}

// Dependency rows carry only text; their colours come from custom draw, which also uses the
// selected tool.
void BoxwrightWindow::ShowDependencies() {
  const HWND list = Item(kIdDependencyList);
  const std::vector<DependencyItem>& deps = dlg_->Dependencies();
  Resize(list, deps.size());
  for (size_t i = 0; i < deps.size(); ++i) SetCells(list, i, deps[i].col);
  InvalidateRect(list, nullptr, FALSE);
}

void BoxwrightWindow::ShowLog() {
  const HWND list = Item(kIdLogList);
  const std::vector<LogItem>& log = dlg_->Log();
  Resize(list, log.size());
  for (size_t i = 0; i < log.size(); ++i) SetCells(list, i, log[i].col);
  // Shown at once: a message box may follow before the dialog paints again.
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The centre is in screen coordinates: for a window from x 100 to 500, x is 300.
POINT BoxwrightWindow::DialogCentre() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The window is only hidden; it is destroyed later by the destructor. The loop stops before its
// next wait.
void BoxwrightWindow::EndDialog() {
  ended_ = true;
  ShowWindow(hwnd_, SW_HIDE);
}

// ended_ is checked before each wait, so the loop stops right after dispatching the message that
// ended the dialog. GetMessageW gives 0 on WM_QUIT and -1 on error, and either ends the loop.
// IsDialogMessageW supplies the dialog keys such as Tab and Esc.
void BoxwrightWindow::RunMessageLoop() {
  MSG msg{};
  while (!ended_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The lambda holds the window handle, not `this`. The completion moves to the heap, and the posted
// message takes ownership only when PostMessageW succeeds; on failure the unique_ptr frees it.
// Messages posted to one thread arrive in the order they were posted.
ThreadExecutor::Post BoxwrightWindow::PostToDialog() const {
  const HWND hwnd = hwnd_;
  return [hwnd](Completion done) {
    auto heap = std::make_unique<Completion>(std::move(done));
    if (PostMessageW(hwnd, kCompletionMessage, 0, reinterpret_cast<LPARAM>(heap.get()))) heap.release();
  };
}

// Only this window's completion messages are removed; each is freed without being run.
void BoxwrightWindow::DropPostedCompletions() {
  MSG msg{};
  while (PeekMessageW(&msg, hwnd_, kCompletionMessage, kCompletionMessage, PM_REMOVE))
    std::unique_ptr<Completion>(reinterpret_cast<Completion*>(msg.lParam));
}

} // namespace TlAddOn
