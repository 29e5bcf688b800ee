// The Windows dialog created from the program's resources and driven by the messages a user's clicks
// send (BM_CLICK, list view messages), with the real injector behind it; the places, the styles and
// the program file's version block checked against the dialog's own table.
#include <windows.h>
#include <commctrl.h>

#include <ZykFixtures.h>
#include <cstring>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <process/ProgramRun.h>
#include <zApi/zWinText.h>

#include "BoxwrightWindow.h"
#include "ManagerFakes.h"
#include "Resource.h"
#include "WinPorts.h"

namespace {

namespace fs = std::filesystem;
using namespace TlAddOnTests;
using ::testing::ElementsAre;

std::wstring W(const std::string& text) { return zApi::win::Wide(text); }
std::string U(const std::wstring& text) { return zApi::win::Utf8(text); }

// Reads the caption into a buffer one wider than its length for the terminator, then trims the
// terminator, so a caption "Run" (length 3, buffer 4) compares as exactly "Run".
std::string Text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return U(text);
}

// The class name is cut at 63 characters; the names compared here are the short common-control and
// system class names listed in the tests.
std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return U(name);
}

int Rows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// Column 0 asks for the item's label and higher columns for its subitems; the zeroed buffer makes
// a row or column the list does not fill read as an empty string, and text past 1023 characters is
// cut.
std::string Cell(HWND list, int row, int column) {
  wchar_t text[1024] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 1024;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return U(text);
}

bool Checked(HWND list, int row) {
  // The check box is the state image index kept in bits 12 to 15 of the item state, where 1 is
  // unchecked and 2 is checked: INDEXTOSTATEIMAGEMASK(2) is 0x2000, and shifting that right by 12
  // gives 2.
  return ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2;
}

// As a click on a row's check box leaves it: the list sets the state and tells the dialog.
void SetChecked(HWND list, int row, bool checked) {
  LVITEMW item{};
  // Only the state image bits are in the mask, so the row's selection and focus bits stay as they
  // were.
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// One list column as read back: its title, its width in pixels, and only its justification bits.
struct Column {
  std::string title;
  int width;
  int format;
};

std::vector<Column> Columns(HWND list) {
  std::vector<Column> columns;
  // The list answers FALSE for the first index past its last column, which ends the loop, so the
  // vector has exactly one entry per column.
  for (int c = 0;; ++c) {
    wchar_t title[128] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = title;
    column.cchTextMax = 128;
    if (!SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column))) break;
    // The format is masked to its justification bits so that other format flags do not upset a
    // comparison with LVCFMT_CENTER.
    columns.push_back({U(title), column.cx, column.fmt & LVCFMT_JUSTIFYMASK});
  }
  return columns;
}

// Where a control lies in the dialog's client area.
RECT PlaceOf(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // GetWindowRect gives screen coordinates; mapping both corners into the dialog makes them
  // comparable with DialogRect's client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The dialog manager places a control by its corner and its size in dialog units, each converted.
RECT DialogRect(HWND dialog, int x, int y, int w, int h) {
  // The width and height ride in the right and bottom fields, so each of the four numbers is
  // converted by itself and the far edge is then built as corner plus size, with each part rounded
  // the same way the control's corner and size were.
  RECT units{x, y, w, h};
  MapDialogRect(dialog, &units);
  return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

bool SameRect(const RECT& a, const RECT& b) {
  // RECT has no equality operator, so the four edges are compared one by one.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as "(left,top)-(right,bottom)" for the failure messages.
std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// The colours a list's custom draw gives a row, asked as the list asks before it paints the row.
std::pair<COLORREF, COLORREF> RowColours(HWND dialog, int id, int row) {
  // The zeroed structure is filled as the list fills it at the item prepaint stage and sent
  // straight to the dialog; whatever the handler writes into clrText and clrTextBk is read back,
  // and a colour it leaves alone stays 0, which is black.
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.hdr.hwndFrom = GetDlgItem(dialog, id);
  draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(id);
  draw.nmcd.hdr.code = NM_CUSTOMDRAW;
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&draw));
  return {draw.clrText, draw.clrTextBk};
}

// Prints a window and its visible children into `dc` at `origin` (where its frame's corner goes). Each
// window is printed into a bitmap of its own and copied over its parent's: Wine's WM_PRINT leaves the
// children and the frame out, and some controls fill more than their own area.
void PrintTree(HWND window, HDC dc, POINT origin) {
  RECT frame{};
  GetWindowRect(window, &frame);
  // The frame's screen rectangle gives the size of the window's own bitmap; a window of zero or
  // negative size has nothing to print.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0) return;
  // The device context and bitmap are made compatible with the target, so the final BitBlt copies
  // without any change of format.
  HDC own = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(own, bitmap);
  RECT all{0, 0, width, height};
  // The face colour goes in first, so any part a control does not paint shows the dialog's
  // background instead of the bitmap's undefined contents.
  FillRect(own, &all, GetSysColorBrush(COLOR_3DFACE));
  // The bitmap's origin is the frame's corner, so the nonclient part prints in place.
  SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(own), PRF_NONCLIENT);
  POINT client{0, 0};
  ClientToScreen(window, &client);
  // The client area's offset inside the frame, e.g. a frame at x 100 and a client origin at x 108
  // give inside.x 8.
  const POINT inside{client.x - frame.left, client.y - frame.top};
  // With the viewport moved by that offset, client painting that starts at (0,0) lands inside the
  // frame; the origin is set back to 0 afterwards because the children's places are measured from
  // the frame's corner.
  SetViewportOrgEx(own, inside.x, inside.y, nullptr);
  // The background is erased before WM_PRINTCLIENT because some controls paint only their
  // foreground there.
  SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(own), 0);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(own), PRF_CLIENT);
  SetViewportOrgEx(own, 0, 0, nullptr);
  std::vector<HWND> children;
  // GW_CHILD yields the top of the z-order and GW_HWNDNEXT walks downward, so the list runs top
  // first and is walked backwards to paint upper children last.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
  // Bottom of the z-order first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    RECT r{};
    GetWindowRect(*it, &r);
    // Each child's origin is its frame's offset from this window's frame, which is where it
    // belongs in this window's bitmap.
    PrintTree(*it, own, {r.left - frame.left, r.top - frame.top});
  }
  // The whole bitmap, children included, goes onto the parent's bitmap at the place the caller
  // computed.
  BitBlt(dc, origin.x, origin.y, width, height, own, 0, 0, SRCCOPY);
  // The old object is selected back before the bitmap is deleted, since GDI does not delete a
  // bitmap that is still selected into a device context.
  SelectObject(own, old);
  DeleteObject(bitmap);
  DeleteDC(own);
}

// The dialog as a PNG picture at `path`.
bool SavePicture(HWND dialog, const fs::path& path) {
  RECT r{};
  GetWindowRect(dialog, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes a top-down DIB, so the first row in memory is the picture's top row,
  // the same order PNG rows are written in.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits each pixel is four bytes, blue, green, red, unused, and a row is width times 4
  // bytes with no padding.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A DIB section hands back a pointer to its pixels, which is how they are read for the PNG
  // without GetDIBits.
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The screen context served only to create the compatible one and is released at once, on the
  // failure path as well.
  ReleaseDC(nullptr, screen);
  if (!bitmap) {
    DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
  PrintTree(dialog, dc, {0, 0});
  // Flushing GDI makes sure every pending drawing call has reached the pixels before they are read
  // through the pointer.
  GdiFlush();

  bool saved = false;
  // The wide open call lets the path carry letters outside the narrow code page.
  if (FILE* file = _wfopen(path.wstring().c_str(), L"wb")) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pngInfo = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on an error; setjmp then returns nonzero, the writing is skipped, and
    // saved stays false.
    if (png && pngInfo && !setjmp(png_jmpbuf(png))) {
      png_init_io(png, file);
      // Eight-bit RGB without alpha: the fourth byte of each DIB pixel is dropped.
      png_set_IHDR(png, pngInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, pngInfo);
      std::vector<png_byte> row(static_cast<size_t>(width) * 3);
      const auto* pixels = static_cast<const uint8_t*>(bits);
      for (int y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
          // The DIB keeps blue first and PNG wants red first, so the bytes are swapped: a pixel
          // {10,20,30,0} becomes {30,20,10}.
          row[static_cast<size_t>(x) * 3] = source[x * 4 + 2];
          row[static_cast<size_t>(x) * 3 + 1] = source[x * 4 + 1];
          row[static_cast<size_t>(x) * 3 + 2] = source[x * 4];
        }
        png_write_row(png, row.data());
      }
      png_write_end(png, nullptr);
      saved = true;
    }
    png_destroy_write_struct(&png, &pngInfo);
    // The result counts as saved only if closing succeeds too, since buffered output is written
    // out when the file is closed.
    saved = std::fclose(file) == 0 && saved;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return saved;
}

// The firmware script the sample container carries: version 14.2.3, which the version label shows
// after a load, and a single kernel file entry.
const std::string kScript = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Script>\n  <Version value=\"14.2.3\" />\n"
                            "  <File name=\"/boot/kernel\" source=\"data/kernel\">\n    <Or>\n"
                            "      <Eq property=\"Controller\" value=\"Vaskel\" />\n    </Or>\n  </File>\n</Script>\n";

// Builds a package manifest with BeVersion 14.2.3, the tool's own library and one external
// library, libdep.so, whose version is passed in, so two packages built with different versions
// conflict over it.
std::string Manifest(const std::string& tool, const std::string& dependencyVersion) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage><BeVersion>14.2.3</BeVersion>"
         "<ZykApp name=\"" + tool + "\"><Platform name=\"linux_arm7\">"
         "<File type=\"ZykApp\" version=\"1.0.0.0\"><Source>lib/lib" + tool + ".so</Source>"
         "<Destination>/usr/lib/tools</Destination></File>"
         "<File type=\"ExtLib\" version=\"" + dependencyVersion + "\"><Source>lib/libdep.so</Source><Destination/></File>"
         "</Platform></ZykApp></ZykAppPackage>\n";
}

class TlAddOn_WinView : public ::testing::Test {
protected:
  // The common control classes are registered once, before any dialog is built, because the
  // template's list views need the list view class.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
  }

  void SetUp() override {
    // Each test gets a fresh temporary root that holds the manager's own folder, the injector
    // programs copied into it, and a sample container under fw.
    root_ = ZykFixtures::MakeTempFolder("tladdon-win");
    app_ = root_ + "/TlAddOn";
    fs::create_directories(W(app_));
    fs::create_directories(W(root_ + "/fw"));
    for (const std::string name : {"TlZykUtil", "tar"}) // the injector's own unpacker goes with it
      fs::copy_file(W(ZykFixtures::ProgramFolder() + "/" + ZykFixtures::ProgramName(name)),
                    W(app_ + "/" + ZykFixtures::ProgramName(name)));
    firmware_ = root_ + "/fw/14.2.3-sample.dat";
    ZykFixtures::WriteFirmware(firmware_, kScript, {{"data/kernel", "kernel image"}});

    // The order matters: the executor needs the window's post function, the dialog object needs
    // the executor and the window as its ports, and only then is the window attached to forward
    // messages to it.
    ASSERT_TRUE(window_.Create());
    dialog_ = window_.Handle();
    executor_ = std::make_unique<ThreadExecutor>(window_.PostToDialog());
    dlg_ = std::make_unique<CBoxwrightDlg>(ManagerPorts{window_, pickers_, boxes_, runner_, clock_, *executor_},
                                           ManagerEnvironment{app_, app_ + "/Default.ini"});
    window_.Attach(*dlg_);
    ShowWindow(dialog_, SW_SHOW);
  }

  void TearDown() override {
    // The worker is stopped first so nothing new gets posted, the completions already posted are
    // dropped so none runs against a dialog object being destroyed, and the window is detached
    // before that object goes away.
    if (executor_) executor_->Shutdown();
    window_.DropPostedCompletions();
    window_.Detach();
    dlg_.reset();
    std::error_code ignored;
    fs::remove_all(W(root_), ignored);
  }

  // A package in a folder whose name needs the wide API: Latin and CJK letters with a blank.
  std::string Package(const std::string& tool, const std::string& dependencyVersion) {
    // The archive is written at a plain path and then moved, so only the dialog's own path
    // handling meets the folder's wide name.
    const std::string folder = root_ + "/Prüfung 測定";
    fs::create_directories(W(folder));
    const std::string plain = root_ + "/" + tool + ".tar";
    ZykFixtures::WriteTar(plain, {{"zyk_manifest.xml", Manifest(tool, dependencyVersion)},
                                  {"lib/lib" + tool + ".so", tool + " library"},
                                  {"lib/libdep.so", "dependency " + dependencyVersion}});
    const std::string package = folder + "/" + tool + ".tar";
    fs::rename(W(plain), W(package));
    return package;
  }

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  // BM_CLICK makes the button act as if clicked, so the dialog receives the same WM_COMMAND
  // notification a user's click gives.
  void Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

  // Runs the dialog thread's messages until the load or run on the worker has ended and its completion
  // has run.
  void Settle() {
    // Waits up to 100 ms for input and then dispatches everything queued, posted completions
    // included; the do-while pumps at least once, so a completion that arrived before the call
    // still runs.
    MSG msg{};
    do {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    } while (dlg_->Working());
  }

  void LoadFirmware(const std::string& path) {
    // The fake picker hands out the queued path when the load button opens its file dialog.
    pickers_.files.push_back({path});
    Click(IDC_LOAD_FIRMWARE);
    Settle();
  }

  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    // Column 1 is the message text; since new entries go on top, index 0 is the newest.
    for (int row = 0; row < Rows(Item(IDC_LOG_LIST)); ++row) texts.push_back(Cell(Item(IDC_LOG_LIST), row, 1));
    return texts;
  }

  // The ports are declared before the dialog object that refers to them, so they are destroyed
  // after it.
  std::string root_, app_, firmware_;
  BoxwrightWindow window_;
  HWND dialog_ = nullptr;
  FakePickers pickers_;
  FakeBoxes boxes_;
  SpawnRunner runner_;
  FixedClock clock_;
  std::unique_ptr<ThreadExecutor> executor_;
  std::unique_ptr<CBoxwrightDlg> dlg_;
};

TEST_F(TlAddOn_WinView, EveryControlLiesWhereTheDialogsTableSays) {
  struct Place {
    int id;
    const char* kind;
    const char* text;
    int x, y, w, h;
    bool visible;
  } places[] = {
      {IDC_TYPE_CAPTION, "Static", "Type:", 7, 12, 66, 8, true},
      {IDC_FIRMWARE_MODE, "Button", "Firmware", 76, 10, 68, 10, true},
      {IDC_FOLDER_MODE, "Button", "PC Utilities 'TlPryx' folder", 156, 10, 132, 10, true},
      {IDC_SOURCE_CAPTION, "Static", "TlPryx Firmware", 7, 29, 66, 8, true},
      {IDC_FIRMWARE_PATH, "Edit", "", 76, 26, 178, 13, true},
      {IDC_FOLDER_PATH, "Edit", "", 76, 26, 178, 13, false},
      {IDC_LOAD_FIRMWARE, "Button", "...", 259, 26, 26, 13, true},
      {IDC_LOAD_FOLDER, "Button", "...", 259, 26, 26, 13, false},
      {IDC_VERSION, "Static", "Not Loaded", 405, 29, 58, 8, true},
      {IDC_ADD_PACKAGES, "Button", "Add Tool Packages...", 6, 46, 77, 13, true},
      {IDC_SELECT_ZYKUTIL, "Button", "ZykUtil", 98, 46, 33, 13, false},
      {IDC_INJECTOR_PATH, "Edit", "", 132, 46, 167, 12, false},
      {IDC_COMMAND, "Edit", "", 132, 46, 167, 12, false},
      {IDC_REMOVE, "Button", "Remove", 433, 46, 31, 13, false},
      {IDC_TOOL_LIST, "SysListView32", "", 7, 61, 309, 143, true},
      {IDC_DEPENDENCY_LIST, "SysListView32", "", 317, 61, 147, 143, true},
      {IDC_PREFIX_CAPTION, "Static", "Output File Prefix:", 7, 210, 59, 8, true},
      {IDC_PREFIX, "Edit", "NewCustom", 76, 207, 81, 14, true},
      {IDC_RUN, "Button", "Run", 414, 207, 50, 16, true},
      {IDC_LOG_CAPTION, "Static", "Log", 7, 228, 59, 8, true},
      {IDC_LOG_LIST, "SysListView32", "", 7, 240, 457, 74, true},
      {IDC_CLEAR_LOG, "Button", "Clear Log", 7, 316, 50, 16, true},
      {IDC_RESET, "Button", "Reset", 59, 316, 50, 16, true},
      {IDCANCEL, "Button", "Close", 414, 316, 50, 16, true},
  };
  // The table gives each place in dialog units, and DialogRect turns it into pixels the same way
  // for the expected rectangle.
  for (const Place& p : places) {
    SCOPED_TRACE(p.id);
    const HWND control = Item(p.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), p.kind);
    // A list view's window text is not compared; only static, button and edit captions are.
    if (std::string(p.kind) != "SysListView32") {
      EXPECT_EQ(Text(control), p.text);
    }
    const RECT expected = DialogRect(dialog_, p.x, p.y, p.w, p.h);
    const RECT actual = PlaceOf(dialog_, control);
    EXPECT_TRUE(SameRect(actual, expected)) << Show(actual) << " != " << Show(expected);
    EXPECT_EQ(IsWindowVisible(control) != FALSE, p.visible);
  }
  // The captions without an identifier.
  std::vector<std::string> captions;
  // Children come in z-order, which is the template's order, so the unnamed captions are expected
  // in that order.
  for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == IDC_STATIC) captions.push_back(Text(child));
  EXPECT_THAT(captions, ElementsAre("Version:", "Ext. Dependency List"));
  // Read-only source and developer edits; the version label reports double clicks.
  for (int id : {IDC_FIRMWARE_PATH, IDC_FOLDER_PATH, IDC_INJECTOR_PATH, IDC_COMMAND})
    EXPECT_TRUE(GetWindowLongPtrW(Item(id), GWL_STYLE) & ES_READONLY) << id;
  EXPECT_FALSE(GetWindowLongPtrW(Item(IDC_PREFIX), GWL_STYLE) & ES_READONLY);
  EXPECT_TRUE(GetWindowLongPtrW(Item(IDC_VERSION), GWL_STYLE) & SS_NOTIFY);
  // Firmware mode is the one checked at start.
  EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_FIRMWARE_MODE), UINT{BST_CHECKED});
}

TEST_F(TlAddOn_WinView, TheDialogHasItsTitleFontAndStyleAndKeepsItsFirstSize) {
  EXPECT_EQ(Text(dialog_), "TlPryx Add-on Tool Manager");
  RECT client{};
  GetClientRect(dialog_, &client);
  // The client area is 471 by 342 dialog units, converted with the dialog's own base units.
  EXPECT_TRUE(SameRect(client, DialogRect(dialog_, 0, 0, 471, 342))) << Show(client);
  const LONG_PTR style = GetWindowLongPtrW(dialog_, GWL_STYLE);
  for (LONG_PTR bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME}) EXPECT_EQ(style & bit, bit) << bit;
  EXPECT_TRUE(GetWindowLongPtrW(dialog_, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  LOGFONTW font{};
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)), sizeof font, &font));
  EXPECT_EQ(U(font.lfFaceName).rfind("MS Shell Dlg", 0), 0u) << U(font.lfFaceName);
  HDC dc = GetDC(dialog_);
  // The font's height in pixels is 9 points at the screen's resolution, e.g. MulDiv(9, 96, 72) =
  // 12 at 96 DPI; lfHeight is negative for a character height, hence the absolute value.
  EXPECT_EQ(std::abs(font.lfHeight), MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72));
  ReleaseDC(dialog_, dc);

  // Dragging the border springs back.
  RECT before{};
  GetWindowRect(dialog_, &before);
  // The window is asked to grow by 120 by 80 pixels, and the test expects its first size back
  // right away.
  SetWindowPos(dialog_, nullptr, 0, 0, before.right - before.left + 120, before.bottom - before.top + 80,
               SWP_NOMOVE | SWP_NOZORDER);
  RECT after{};
  GetWindowRect(dialog_, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(TlAddOn_WinView, TheAboutItemTheAboutBoxAndTheBusyPopUp) {
  wchar_t item[128] = {};
  ASSERT_GT(GetMenuStringW(GetSystemMenu(dialog_, FALSE), IDM_ABOUTBOX, item, 128, MF_BYCOMMAND), 0);
  EXPECT_EQ(U(item), "TlAddOn About(&A)...");

  // The procedure returns FALSE for every message, so only the dialog manager's default handling
  // builds and shows the template.
  const HWND about = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), dialog_,
                                        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(Text(about), "Boxwright 정보");
  EXPECT_EQ(Text(GetDlgItem(about, IDOK)), "확인");
  std::vector<std::string> texts;
  for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) texts.push_back(Text(child));
  EXPECT_THAT(texts, ::testing::Contains("Boxwright, 버전 1.0"));
  RECT client{};
  GetClientRect(about, &client);
  EXPECT_TRUE(SameRect(client, DialogRect(about, 0, 0, 170, 62))) << Show(client);
  DestroyWindow(about);

  // The busy pop-up already exists, hidden, owned by the dialog, without a caption, and drawn half
  // transparent.
  const HWND busy = window_.Busy().Handle();
  ASSERT_NE(busy, nullptr);
  EXPECT_FALSE(IsWindowVisible(busy));
  EXPECT_EQ(GetWindow(busy, GW_OWNER), dialog_);
  EXPECT_FALSE(GetWindowLongPtrW(busy, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongPtrW(busy, GWL_EXSTYLE) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(busy, nullptr, &alpha, &flags));
  // An alpha of 120 out of 255.
  EXPECT_EQ(alpha, 120);
  EXPECT_TRUE(flags & LWA_ALPHA);
  GetClientRect(busy, &client);
  EXPECT_TRUE(SameRect(client, DialogRect(busy, 0, 0, 131, 135))) << Show(client);
  // Each animation frame picture covers the pop-up's whole client area.
  for (int frame = 0; frame < IDC_FRAME_COUNT; ++frame) {
    const HWND picture = GetDlgItem(busy, IDC_FRAME_FIRST + frame);
    ASSERT_NE(picture, nullptr) << frame;
    EXPECT_TRUE(SameRect(PlaceOf(busy, picture), client)) << frame;
  }
}

TEST_F(TlAddOn_WinView, TheListsHaveTheirColumnsAndTheLogGrowsAtTheTop) {
  const HWND tools = Item(IDC_TOOL_LIST);
  EXPECT_EQ(GetWindowLongPtrW(tools, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  const DWORD extended = static_cast<DWORD>(SendMessageW(tools, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  for (DWORD bit : {LVS_EX_CHECKBOXES, LVS_EX_FULLROWSELECT, LVS_EX_GRIDLINES}) EXPECT_TRUE(extended & bit) << bit;
  struct Expected {
    int id;
    std::vector<std::pair<std::string, int>> columns;
  } lists[] = {
      {IDC_TOOL_LIST, {{"", 25}, {"", 0}, {"Tool Name", 220}, {"Version", 80}, {"Plaform", 0}, {"Source", 170},
                       {"ID", 40}, {"ExtVerCnflt", 0}, {"FWVerCnflt", 0}, {"PFVerCnflt", 0}}},
      {IDC_DEPENDENCY_LIST, {{"ID", 20}, {"Ext.Dependency", 165}, {"Version", 65}, {"Verfied", 0}, {"Comfict", 0}}},
      {IDC_LOG_LIST, {{"Time", 100}, {"Log", 550}, {"Type", 100}, {"Type", 0}}},
  };
  for (const Expected& list : lists) {
    SCOPED_TRACE(list.id);
    EXPECT_EQ(GetWindowLongPtrW(Item(list.id), GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    const std::vector<Column> columns = Columns(Item(list.id));
    ASSERT_EQ(columns.size(), list.columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      EXPECT_EQ(columns[c].title, list.columns[c].first) << c;
      EXPECT_EQ(columns[c].width, list.columns[c].second) << c;
    }
  }
  EXPECT_EQ(Columns(Item(IDC_LOG_LIST))[0].format, LVCFMT_CENTER);
  EXPECT_TRUE(GetWindowLongPtrW(Item(IDC_LOG_LIST), GWL_STYLE) & LVS_NOCOLUMNHEADER);
  EXPECT_FALSE(GetWindowLongPtrW(tools, GWL_STYLE) & LVS_NOCOLUMNHEADER);

  const HWND log = Item(IDC_LOG_LIST);
  // At start the log holds only the ready line, stamped with the fixed clock's time; the last
  // column is the type's number, 0 for information and 1 for warning.
  ASSERT_EQ(Rows(log), 1);
  EXPECT_EQ(Cell(log, 0, 0), "09:05:07");
  EXPECT_EQ(Cell(log, 0, 1), "Program Ready");
  EXPECT_EQ(Cell(log, 0, 2), "Information");
  EXPECT_EQ(Cell(log, 0, 3), "0");
  // Run without a source: a warning on top, with its box.
  Click(IDC_RUN);
  ASSERT_EQ(Rows(log), 2);
  EXPECT_EQ(Cell(log, 0, 1), "Select Firmware File");
  EXPECT_EQ(Cell(log, 0, 2), "Warning");
  EXPECT_EQ(Cell(log, 0, 3), "1");
  EXPECT_THAT(boxes_.shown, ElementsAre("Warning : Select Firmware File"));
  Click(IDC_CLEAR_LOG);
  EXPECT_EQ(Rows(log), 0);
}

TEST_F(TlAddOn_WinView, LoadsAddsChecksAndRunsThroughTheInjector) {
  pickers_.files.push_back({firmware_});
  Click(IDC_LOAD_FIRMWARE);
  // Busy until the injector has ended: the pop-up shows and nothing that starts or changes a load or a
  // run can be used.
  EXPECT_TRUE(dlg_->Working());
  EXPECT_TRUE(IsWindowVisible(window_.Busy().Handle()));
  for (int id : {IDC_LOAD_FIRMWARE, IDC_LOAD_FOLDER, IDC_FIRMWARE_MODE, IDC_FOLDER_MODE, IDC_ADD_PACKAGES,
                 IDC_SELECT_ZYKUTIL, IDC_REMOVE, IDC_RUN, IDC_RESET, IDCANCEL})
    EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  // Clearing the log touches neither a load nor a run and stays usable.
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_CLEAR_LOG)));
  Settle();
  EXPECT_FALSE(IsWindowVisible(window_.Busy().Handle()));
  for (int id : {IDC_LOAD_FIRMWARE, IDC_ADD_PACKAGES, IDC_RUN, IDC_RESET, IDCANCEL})
    EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
  // When the newest line is not the success message, the one below it is printed to show what
  // happened.
  ASSERT_EQ(LogTexts().at(0), "Firmware file loaded successfully.") << LogTexts().at(1);
  EXPECT_EQ(Text(Item(IDC_VERSION)), "14.2.3");
  // The path field shows the container's path with backslashes.
  std::string shown = firmware_;
  for (char& c : shown)
    if (c == '/') c = '\\';
  EXPECT_EQ(Text(Item(IDC_FIRMWARE_PATH)), shown);

  // Two packages whose shared library differs in version.
  const std::string measure = Package("Measure", "4.5");
  const std::string gauge = Package("Gauge", "4.6");
  pickers_.files.push_back({measure, gauge});
  Click(IDC_ADD_PACKAGES);
  // The first file dialog was the firmware load; the second, for packages, allows several files.
  ASSERT_EQ(pickers_.fileDialogs.size(), 2u);
  EXPECT_TRUE(pickers_.fileDialogs[1].multiple);
  const HWND tools = Item(IDC_TOOL_LIST);
  ASSERT_EQ(Rows(tools), 2) << ::testing::PrintToString(LogTexts());
  EXPECT_EQ(Cell(tools, 0, 2), "Measure");
  EXPECT_EQ(Cell(tools, 0, 3), "14.2.3"); // the package's BeVersion
  EXPECT_EQ(Cell(tools, 0, 5), "Measure.tar");
  EXPECT_EQ(Cell(tools, 0, 6), "1");
  EXPECT_EQ(Cell(tools, 1, 2), "Gauge");
  EXPECT_EQ(dlg_->Rows().at(0).packagePath, measure);
  const HWND deps = Item(IDC_DEPENDENCY_LIST);
  ASSERT_EQ(Rows(deps), 2);
  EXPECT_EQ(Cell(deps, 0, 1), "libdep.so");
  EXPECT_EQ(Cell(deps, 0, 2), "4.5");
  EXPECT_EQ(Cell(deps, 1, 2), "4.6");

  // The first row is the reference: the other one's library conflicts, in red.
  SendMessageW(tools, WM_SETFOCUS, 0, 0);
  NMITEMACTIVATE click{};
  click.hdr = {tools, static_cast<UINT_PTR>(IDC_TOOL_LIST), static_cast<UINT>(NM_CLICK)};
  click.iItem = 0;
  SendMessageW(dialog_, WM_NOTIFY, IDC_TOOL_LIST, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(dlg_->SelectedToolId(), 1);
  // The selected row is the reference and shows black; the other tool, whose libdep.so version
  // differs, shows red.
  EXPECT_EQ(RowColours(dialog_, IDC_TOOL_LIST, 0).first, RGB(0, 0, 0));
  EXPECT_EQ(RowColours(dialog_, IDC_TOOL_LIST, 1).first, RGB(255, 0, 0));
  // In the dependency list the selected tool's library row gets a grey background, while the other
  // version is red text on white.
  EXPECT_EQ(RowColours(dialog_, IDC_DEPENDENCY_LIST, 0).second, RGB(210, 210, 210)); // the selected tool's
  EXPECT_EQ(RowColours(dialog_, IDC_DEPENDENCY_LIST, 1), std::make_pair(RGB(255, 0, 0), RGB(255, 255, 255)));

  // Check boxes as the user clicks them: both checked conflict, so Run refuses.
  SetChecked(tools, 0, true);
  SetChecked(tools, 1, true);
  EXPECT_TRUE(dlg_->Tools()[0].checked && dlg_->Tools()[1].checked);
  boxes_.shown.clear();
  Click(IDC_RUN);
  // The conflict is caught before any work is handed to the worker, so the dialog never becomes
  // busy.
  EXPECT_THAT(boxes_.shown, ElementsAre("Error : Version conflict detected for external dependency"));
  EXPECT_FALSE(dlg_->Working());

  // Only Measure: the injector writes the new container.
  SetChecked(tools, 1, false);
  EXPECT_FALSE(Checked(tools, 1));
  EXPECT_TRUE(Checked(tools, 0));
  // The prefix and a dash go before the source's file name, and the output lands next to the
  // source: "Neu-14.2.3-sample.dat".
  SetWindowTextW(Item(IDC_PREFIX), L"Neu");
  boxes_.shown.clear();
  Click(IDC_RUN);
  EXPECT_TRUE(IsWindowVisible(window_.Busy().Handle()));
  Settle();
  EXPECT_THAT(boxes_.shown, ElementsAre("Firmware file was created successfully."));
  const std::string output = root_ + "/fw/Neu-14.2.3-sample.dat";
  const std::vector<std::string> log = LogTexts();
  // Newest first: the written path, the success line, then the injector's own result.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "Written: " + output);
  EXPECT_EQ(log[1], "Firmware file was created successfully.");
  EXPECT_EQ(log[2], "Run TlZykUtil Successfully.");
  // The new container holds the Measure library's bytes under the entry name the injector gives
  // it.
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(output), "data/12345-libMeasure.so"), "Measure library");

  // Reset forgets the source and the packages and keeps the log and the prefix.
  Click(IDC_RESET);
  EXPECT_EQ(LogTexts(), log);
  EXPECT_EQ(Rows(tools), 0);
  EXPECT_EQ(Rows(deps), 0);
  EXPECT_EQ(Text(Item(IDC_VERSION)), "Not Loaded");
  EXPECT_EQ(Text(Item(IDC_FIRMWARE_PATH)), "");
  EXPECT_EQ(Text(Item(IDC_PREFIX)), "Neu");
}

// A file that is not a container makes the injector fail; the load leaves the path, the version
// label and the tool list as they were at start.
TEST_F(TlAddOn_WinView, AFailedLoadIsReportedWithTheInjectorsReason) {
  const std::string broken = root_ + "/fw/14.9.9-broken.dat";
  ZykFixtures::WriteFile(broken, "not a container");
  LoadFirmware(broken);
  EXPECT_THAT(boxes_.shown, ElementsAre("Error : Fail to load firmware file\n(Check TlZykUtil.exe)"));
  EXPECT_EQ(Text(Item(IDC_FIRMWARE_PATH)), "");
  EXPECT_EQ(Text(Item(IDC_VERSION)), "Not Loaded");
  EXPECT_EQ(Rows(Item(IDC_TOOL_LIST)), 0);
  const std::vector<std::string> log = LogTexts();
  ASSERT_GE(log.size(), 3u);
  // The newest line carries the injector's own reason, above the dialog's error and the failed-run
  // line.
  EXPECT_NE(log[0].find("not a firmware container"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "Fail to load firmware file\n(Check TlZykUtil.exe)");
  EXPECT_EQ(log[2], "Fail to run TlZykUtil.");
  // The error row shows red while the failed-run row below it shows black.
  EXPECT_EQ(RowColours(dialog_, IDC_LOG_LIST, 1).first, RGB(255, 0, 0));
  EXPECT_EQ(RowColours(dialog_, IDC_LOG_LIST, 2).first, RGB(0, 0, 0));
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_RUN)));
}

TEST_F(TlAddOn_WinView, TheModesAndTheDeveloperControls) {
  // Folder mode swaps the path field and its load button and hides the prefix, which only firmware
  // mode uses.
  Click(IDC_FOLDER_MODE);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_FOLDER_MODE), UINT{BST_CHECKED});
  EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_FIRMWARE_MODE), UINT{BST_UNCHECKED});
  EXPECT_EQ(Text(Item(IDC_SOURCE_CAPTION)), "Folder");
  struct Shown {
    int id;
    bool folderMode;
  } shown[] = {{IDC_FOLDER_PATH, true},   {IDC_LOAD_FOLDER, true}, {IDC_FIRMWARE_PATH, false},
               {IDC_LOAD_FIRMWARE, false}, {IDC_PREFIX, false},     {IDC_PREFIX_CAPTION, false}};
  for (const Shown& s : shown) EXPECT_EQ(IsWindowVisible(Item(s.id)) != FALSE, s.folderMode) << s.id;
  // An empty answer is a cancelled folder dialog, so only the dialog's title and starting folder
  // get checked.
  pickers_.folders.push_back(std::nullopt);
  Click(IDC_LOAD_FOLDER);
  ASSERT_EQ(pickers_.folderDialogs.size(), 1u);
  EXPECT_EQ(pickers_.folderDialogs[0].first, "Select TlAccelerator");
  EXPECT_EQ(pickers_.folderDialogs[0].second, app_);
  Click(IDC_FIRMWARE_MODE);
  for (const Shown& s : shown) EXPECT_EQ(IsWindowVisible(Item(s.id)) != FALSE, !s.folderMode) << s.id;

  // Double clicks on the version label: the first and second show the developer controls, the third
  // hides them again.
  struct Step {
    bool selectZykUtil, injectorPath, command, remove;
  } steps[] = {{true, false, true, true}, {true, true, false, true}, {false, false, false, false}};
  for (const Step& step : steps) {
    // The command is the one the version label sends on a double click, which its SS_NOTIFY style
    // allows.
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_VERSION, STN_DBLCLK), reinterpret_cast<LPARAM>(Item(IDC_VERSION)));
    EXPECT_EQ(IsWindowVisible(Item(IDC_SELECT_ZYKUTIL)) != FALSE, step.selectZykUtil);
    EXPECT_EQ(IsWindowVisible(Item(IDC_INJECTOR_PATH)) != FALSE, step.injectorPath);
    EXPECT_EQ(IsWindowVisible(Item(IDC_COMMAND)) != FALSE, step.command);
    EXPECT_EQ(IsWindowVisible(Item(IDC_REMOVE)) != FALSE, step.remove);
  }
  // After the second double click the injector field is visible and shows the path the dialog
  // found, with backslashes.
  std::string injector = app_ + "/TlZykUtil.exe";
  for (char& c : injector)
    if (c == '/') c = '\\';
  EXPECT_EQ(Text(Item(IDC_INJECTOR_PATH)), injector);
}

// The picture of the dialog after the sample container's load and the sample package's addition.
TEST_F(TlAddOn_WinView, KeepsAPictureOfTheLoadedDialog) {
  LoadFirmware(firmware_);
  pickers_.files.push_back({Package("Measure", "4.5")});
  Click(IDC_ADD_PACKAGES);
  ASSERT_EQ(Rows(Item(IDC_TOOL_LIST)), 1) << ::testing::PrintToString(LogTexts());
  // The picture goes to a view-screens folder beside the program folder, where it outlives the
  // test's temporary root.
  const fs::path folder = fs::path(W(ZykFixtures::ProgramFolder())) / L".." / L"view-screens";
  fs::create_directories(folder);
  EXPECT_TRUE(SavePicture(dialog_, folder / L"TlAddOn.png"));
  // More than 1000 bytes shows the PNG holds more than a header.
  EXPECT_GT(fs::file_size(folder / L"TlAddOn.png"), 1000u);
}

// The program file: a 64-bit GUI program with its version block and manifest.
TEST(TlAddOn_WinProgram, IsAWindowsGuiProgramWithItsVersionAndManifest) {
  const std::wstring program = W(ZykFixtures::ProgramFolder() + "/TlAddOn.exe");
  const std::string bytes = ZykFixtures::ReadFile(ZykFixtures::ProgramFolder() + "/TlAddOn.exe");
  // The file must be larger than 0x200 bytes before the DOS header is read from it.
  ASSERT_GT(bytes.size(), 0x200u);
  IMAGE_DOS_HEADER dos{};
  std::memcpy(&dos, bytes.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  // The NT headers' offset is checked against the file's size before they are copied from there.
  ASSERT_LT(static_cast<size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64), bytes.size());
  IMAGE_NT_HEADERS64 nt{};
  std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
  EXPECT_EQ(nt.Signature, DWORD{IMAGE_NT_SIGNATURE});
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC); // PE32+
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 0x0412); // Korean
  struct Value {
    const wchar_t* key;
    const char* text;
  } values[] = {{L"FileDescription", "TlAddOn"}, {L"InternalName", "TlAddOn.exe"},
                {L"FileVersion", "1.0.0.1"},     {L"ProductVersion", "1.0.0.1"}};
  for (const Value& v : values) {
    wchar_t* text = nullptr;
    // The string table's key is the translation's language and code page in hex, with the language
    // matching translation[0].
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041204B0\\") + v.key;
    ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) << U(v.key);
    EXPECT_EQ(U(text), v.text);
  }

  // The manifest asks for the common controls 6 and says the program scales itself.
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const char* manifest = static_cast<const char*>(LockResource(LoadResource(module, found)));
  // The manifest is not terminated; its length comes from SizeofResource, and it is copied before
  // FreeLibrary unmaps it.
  const std::string text(manifest, SizeofResource(module, found));
  FreeLibrary(module);
  EXPECT_NE(text.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos) << text;
  EXPECT_NE(text.find("<dpiAware"), std::string::npos) << text;
}

// A manager whose dialog cannot be made ends with 1 and the reason on its error stream. Run as a service
// would be, in a window station without a display, it shows no message box: one would wait there for
// ever. The run is bounded so that such a wait fails the test instead of hanging it. The dialog fails in
// a copy of the program whose template names a control class nobody registers (the resource compiler
// writes class names in capitals, as UTF-16).
TEST(TlAddOn_WinProgram, ADialogThatCannotBeMadeEndsWithItsReason) {
  const std::string root = ZykFixtures::MakeTempFolder("tladdon-nodialog");
  std::string program = ZykFixtures::ReadFile(ZykFixtures::ProgramFolder() + "/TlAddOn.exe");
  // Turns ASCII into UTF-16 little-endian bytes by following each character with a zero byte.
  const auto utf16 = [](const std::string& ascii) {
    std::string bytes;
    for (const char c : ascii) bytes += {c, '\0'};
    return bytes;
  };
  // Both names are 13 characters long, so each replacement keeps the file's size and every later
  // offset.
  const std::string listClass = utf16("SYSLISTVIEW32"), unknownClass = utf16("ZYKNOSUCHVIEW");
  int patched = 0;
  // Each search starts at the spot just replaced, which no longer matches, so it moves on to the
  // next occurrence; the count is the number of replacements.
  for (size_t at = program.find(listClass); at != std::string::npos; at = program.find(listClass, at), ++patched)
    program.replace(at, listClass.size(), unknownClass);
  ASSERT_EQ(patched, 3); // the tool, dependency and log lists
  ZykFixtures::WriteFile(root + "/TlAddOn.exe", program);

  // RunProgramUnseen runs the patched copy in the way the comment above describes, and gives up
  // after five minutes.
  const ZykTest::ProgramRun run = ZykTest::RunProgramUnseen(fs::path(W(root + "/TlAddOn.exe")), {}, std::chrono::minutes(5));
  EXPECT_FALSE(run.timedOut) << "it waited on a window nobody can see";
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, ::testing::StartsWith("TlAddOn cannot show its dialog: "));
  std::error_code ignored;
  fs::remove_all(fs::path(W(root)), ignored);
}

// A manager started in a folder whose name the system's narrow code page cannot spell finds the
// injector there.
TEST(TlAddOn_WinPorts, TheWorkingFolderKeepsItsName) {
  const std::string root = ZykFixtures::MakeTempFolder("tladdon-cwd");
  const std::string folder = root + "/Prüfung 測定";
  fs::create_directories(W(folder));
  // The empty injector file is made at a plain path and then moved into the folder with the wide
  // name.
  ZykFixtures::WriteFile(root + "/TlZykUtil.exe", "");
  fs::rename(W(root + "/TlZykUtil.exe"), W(folder + "/TlZykUtil.exe"));
  const fs::path before = fs::current_path();
  // The environment names no program folder, so the test expects the injector to be found in the
  // current folder, which is the one with the wide name.
  fs::current_path(W(folder));
  FakeView view;
  FakePickers pickers;
  FakeBoxes boxes;
  FakeRunner runner;
  FixedClock clock;
  QueuedExecutor executor;
  CBoxwrightDlg dlg({view, pickers, boxes, runner, clock, executor}, {"", root + "/Default.ini"});
  dlg.OnInitDialog();
  const std::string injector = dlg.InjectorPath();
  // The old current folder comes back before the checks, so the temporary folder is no longer
  // current when it is removed.
  fs::current_path(before);
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(fs::path(W(injector)), fs::path(W(folder + "/TlZykUtil.exe")), error)) << injector;
  EXPECT_NE(injector.find("Prüfung 測定/TlZykUtil.exe"), std::string::npos) << injector;
  std::error_code ignored;
  fs::remove_all(W(root), ignored);
}

TEST(TlAddOn_WinPorts, FiltersAndChosenFilesAsTheFileDialogUsesThem) {
  using namespace std::string_literals;
  // Each '|' becomes a NUL, so the filter ends in the run of NULs the file dialog uses to find the
  // end of its list.
  EXPECT_EQ(WinFilter("dat Files (*.dat)|*.dat||"), L"dat Files (*.dat)\0*.dat\0\0\0\0"s);
  struct Case {
    std::wstring buffer;
    std::vector<std::string> files;
  } cases[] = {
      {L"C:\\fw\\a.dat\0\0"s, {"C:/fw/a.dat"}},
      {L"C:\\Prüfung 測定\0A.tar\0B.tar\0\0"s, {"C:/Prüfung 測定/A.tar", "C:/Prüfung 測定/B.tar"}},
      {L"\0\0"s, {}},
  };
  // One full path, or a folder followed by names, each joined with the folder and given forward
  // slashes; a buffer with nothing chosen gives no files.
  for (const Case& c : cases) EXPECT_EQ(ChosenFiles(c.buffer), c.files);
}

} // namespace
