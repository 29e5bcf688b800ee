/*
 * Turns the core's requests for files, folders and messages into the system's common dialogs, all
 * owned by the BoxwrightWindow. Paths cross in both directions: CorePath turns a wide system path
 * into UTF-8 with '/', and SystemPath does the reverse for paths going to the dialogs. WinFilter
 * and ChosenFiles translate the file dialog's NUL-separated buffers.
 */
#include "WinPorts.h"

#include "BoxwrightWindow.h"
#include "WholeFile.h"

#include <commdlg.h>
#include <shlobj.h>
#include <zApi/zWinText.h>

namespace TlAddOn {

namespace {

// Example: L"C:\fw\a.bin" becomes "C:/fw/a.bin".
std::string CorePath(const std::wstring& wide) {
  std::string path = zApi::win::Utf8(wide);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = zApi::win::Wide(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

// Frees the shell's item list on every return from PickFolder.
struct ItemList {
  PIDLIST_ABSOLUTE pidl = nullptr;
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  ~ItemList() {
    if (pidl) CoTaskMemFree(pidl);
  }
};

// Once the folder dialog is ready, it selects the folder passed in `data`; with no folder given,
// the dialog's default stays.
int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

} // namespace

// Example: "Text (*.txt)|*.txt||" becomes "Text (*.txt)", NUL, "*.txt", NUL, NUL, and then the two
// NULs added below.
std::wstring WinFilter(const std::string& filter) {
  std::wstring wide = zApi::win::Wide(filter);
  for (wchar_t& c : wide)
    if (c == L'|') c = L'\0';
  // Ended by two NULs whatever the text's own end was.
  wide.push_back(L'\0');
  wide.push_back(L'\0');
  return wide;
}

// The buffer is split at each NUL until an empty part. "C:\d", NUL, "a.txt", NUL, "b.txt", NUL,
// NUL gives "C:/d/a.txt" and "C:/d/b.txt". A single part is already a full path. A buffer starting
// with NUL gives an empty list. A folder such as "C:\" already ends in a backslash, so none is
// added.
std::vector<std::string> ChosenFiles(const std::wstring& buffer) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start < buffer.size() && buffer[start] != L'\0') {
    size_t end = buffer.find(L'\0', start);
    if (end == std::wstring::npos) end = buffer.size();
    parts.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> files;
  if (parts.size() == 1) {
    files.push_back(CorePath(parts[0]));
  } else if (parts.size() > 1) {
    std::wstring folder = parts[0];
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    for (size_t i = 1; i < parts.size(); ++i) files.push_back(CorePath(folder + parts[i]));
  }
  return files;
}

std::vector<std::string> WinPickers::OpenFiles(const FileDialogSpec& spec) {
  const std::wstring filter = WinFilter(spec.filter);
  const std::wstring extension = zApi::win::Wide(spec.defaultExtension);
  // Room for many names at once; the dialog says so when they need more.
  std::wstring buffer(32768, L'\0');
  std::wstring folder;
  if (!spec.initialPath.empty()) {
    const std::wstring initial = SystemPath(spec.initialPath);
    // A path ending in a backslash, or one for which IsFolder holds, becomes the starting folder.
    // Otherwise its folder becomes the start, and its name is preloaded as the file name, provided
    // it fits the buffer.
    if (initial.back() == L'\\' || IsFolder(spec.initialPath)) {
      folder = initial;
    } else {
      const size_t slash = initial.rfind(L'\\');
      if (slash != std::wstring::npos) folder = initial.substr(0, slash + 1);
      if (initial.size() < buffer.size()) buffer.replace(0, initial.size(), initial);
    }
  }
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_.Handle();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  // OFN_NOCHANGEDIR keeps the process's current directory where it was. Multiple selection is
  // allowed only when the spec asks for it.
  dialog.Flags = OFN_READONLY | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                 OFN_EXPLORER | (spec.multiple ? OFN_ALLOWMULTISELECT : 0);
  // Cancel and failure both give an empty list.
  if (!GetOpenFileNameW(&dialog)) return {};
  return ChosenFiles(buffer);
}

std::optional<std::string> WinPickers::PickFolder(const std::string& title, const std::string& initialFolder) {
  const std::wstring caption = zApi::win::Wide(title);
  std::wstring initial = SystemPath(initialFolder);
  BROWSEINFOW browse{};
  browse.hwndOwner = owner_.Handle();
  browse.lpszTitle = caption.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  browse.lpfn = BrowseCallback;
  // initial outlives the modal SHBrowseForFolderW call, so the pointer BrowseCallback receives
  // stays valid.
  browse.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
  ItemList chosen;
  chosen.pidl = SHBrowseForFolderW(&browse);
  if (!chosen.pidl) return std::nullopt;
  // SHGetPathFromIDListW writes into a buffer of MAX_PATH characters; the string is then cut at
  // its NUL.
  std::wstring path(MAX_PATH, L'\0');
  if (!SHGetPathFromIDListW(chosen.pidl, path.data())) return std::nullopt;
  path.resize(wcslen(path.c_str()));
  return CorePath(path);
}

// Only BoxIcon::Error adds an icon; every other kind shows plain text.
void WinMessageBoxes::Show(const std::string& text, BoxIcon icon) {
  MessageBoxW(owner_.Handle(), zApi::win::Wide(text).c_str(), L"TlAddOn",
              MB_OK | (icon == BoxIcon::Error ? MB_ICONERROR : 0));
}

bool WinMessageBoxes::AskYesNo(const std::string& text) {
  // Only Yes gives true; No, or closing the box, gives false.
  return MessageBoxW(owner_.Handle(), zApi::win::Wide(text).c_str(), L"TlAddOn", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace TlAddOn
