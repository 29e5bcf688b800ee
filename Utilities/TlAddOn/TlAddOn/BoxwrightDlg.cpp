// Start-up, the log, reset, the two source modes, the developer controls and close.
#include "BoxwrightDlg.h"

#include <cctype>
#include <cstdio>

#include "WholeFile.h"

namespace TlAddOn {

namespace {

// Zero-pads to two digits, e.g. 7 gives "07"; 16 characters are enough for any int.
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Indexed by log kind: 0 information, 1 warning, 2 error, and 3 shown as information too.
const char* kLogTypes[] = {"Information", "Warning", "Error", "Information"};

} // namespace

// An empty folder in the environment falls back to the process's current folder.
CBoxwrightDlg::CBoxwrightDlg(ManagerPorts ports, ManagerEnvironment environment)
    : ports_(ports), currentFolder_(environment.currentFolder.empty() ? CurrentFolder() : environment.currentFolder),
      settings_(environment.settingsPath) {}

void CBoxwrightDlg::OnInitDialog() {
  SetInjectorPath(currentFolder_ + "/" + kInjectorName);
  AddLog("Program Ready", 0, 0, false);
  controls_.title = "TlPryx Add-on Tool Manager";
  controls_.versionLabel = "Not Loaded";
  controls_.busyShown = false;
  controls_.buttonsEnabled = true;
  controls_.prefixEdit = "NewCustom";
  controls_.firmwareRadio = true;
  controls_.folderRadio = false;
  // The mode must be set before SetSourceMode, which also resets the state and drops the source
  // rows.
  sourceMode_ = 0;
  SetSourceMode();
  controls_.showCommandEdit = false;
  Changed(ViewPart::Controls);
}

void CBoxwrightDlg::AddLog(const std::string& text, int level, int kind, bool box) {
  // Entries above logLevel_ are dropped: level 0 only, until the developer switch raises it to 1
  // or 2.
  if (level > logLevel_) return;
  const LocalTime now = ports_.clock.Now();
  LogItem item;
  item.col[kLogTime] = TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  item.col[kLogText] = text;
  // Kinds outside 0 to 3 take type Information, while the kind column keeps the raw number, e.g.
  // "7".
  item.col[kLogType] = kLogTypes[(kind >= 0 && kind <= 3) ? kind : 0];
  item.col[kLogKind] = std::to_string(kind);
  // Inserted at the front, so the newest entry comes first.
  log_.insert(log_.begin(), std::move(item));
  Changed(ViewPart::Log);
  if (!box) return;
  switch (kind) {
  case 0:
    ports_.boxes.Show("Inf : " + text, BoxIcon::None);
    break;
  case 1:
    ports_.boxes.Show("Warning : " + text, BoxIcon::None);
    break;
  case 2:
    ports_.boxes.Show("Error : " + text, BoxIcon::None);
    break;
  default:
    ports_.boxes.Show(text, BoxIcon::None);
    break;
  }
}

void CBoxwrightDlg::OnBnClickedClearLog() {
  log_.clear();
  Changed(ViewPart::Log);
}

void CBoxwrightDlg::ResetState() {
  duplicateToolName_.clear();
  tempManifestPath_.clear();
  currentPackagePath_.clear();
  firmware_.Clear();
  controls_.versionLabel = "Not Loaded";
  sourcePath_.clear();
  packagesToLoad_.clear();
  deps_.clear();
  tools_.clear();
  controls_.firmwareEdit.clear();
  controls_.folderEdit.clear();
  Changed(ViewPart::Controls);
  Changed(ViewPart::ToolList);
  Changed(ViewPart::DependencyList);
}

void CBoxwrightDlg::OnBnClickedReset() {
  // Ignored while a load or run is working.
  if (working_) return;
  ResetState();
  ClearPackages();
}

void CBoxwrightDlg::OnBnClickedFirmwareMode() {
  // The radios stay as they were while a load or a run goes on: its rows belong to its mode.
  if (working_) return Changed(ViewPart::Controls);
  controls_.firmwareRadio = true;
  controls_.folderRadio = false;
  sourceMode_ = 0;
  SetSourceMode();
}

void CBoxwrightDlg::OnBnClickedFolderMode() {
  // The radios stay as they were while a load or a run goes on: its rows belong to its mode.
  if (working_) return Changed(ViewPart::Controls);
  controls_.firmwareRadio = false;
  controls_.folderRadio = true;
  sourceMode_ = 1;
  SetSourceMode();
}

void CBoxwrightDlg::SetSourceMode() {
  ResetState();
  // Added packages stay (their path ends in TAR, in any letter case); rows of the source go.
  for (size_t i = rows_.size(); i-- > 0;) {
    // Only the last three characters are compared, so "a.tar" and "B.TAR" both stay.
    std::string tail = LastChars(rows_[i].packagePath, 3);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tail != "TAR") rows_.erase(rows_.begin() + static_cast<long>(i));
  }
  const bool folder = sourceMode_ == 1;
  controls_.showFolderEdit = folder;
  controls_.showFolderButton = folder;
  controls_.showFirmwareEdit = !folder;
  controls_.showFirmwareButton = !folder;
  controls_.showPrefix = !folder;
  controls_.sourceCaption = folder ? "Folder" : "TlPryx Firmware";
  sourceLabel_ = folder ? "TlAccelerator" : "FW File";
  RefreshLists();
  Changed(ViewPart::Controls);
}

void CBoxwrightDlg::SetInjectorPath(const std::string& path) {
  injectorPath_ = path;
  const size_t slash = path.rfind('/');
  // The folder is everything before the last slash, e.g. "x/y/z.exe" gives "x/y"; without a slash
  // it is empty.
  injectorFolder_ = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void CBoxwrightDlg::OnStnDblClickVersion() {
  // Each double click steps the counter 0, 1, 2, then back to 0: level 1 shows the command edit,
  // level 2 the injector edit instead, and 0 hides both and restores the default injector path.
  developerCounter_ = developerCounter_ >= 2 ? 0 : developerCounter_ + 1;
  if (developerCounter_ == 1) {
    logLevel_ = 1;
    controls_.showSelectZykUtil = true;
    controls_.showCommandEdit = true;
    controls_.showRemove = true;
    controls_.showInjectorEdit = false;
    SetInjectorPath(settings_.Read("ZykUtilPath"));
  } else if (developerCounter_ == 2) {
    logLevel_ = 2;
    controls_.showSelectZykUtil = true;
    controls_.showRemove = true;
    controls_.showInjectorEdit = true;
    controls_.showCommandEdit = false;
    SetInjectorPath(settings_.Read("ZykUtilPath"));
  } else {
    logLevel_ = 0;
    controls_.showInjectorEdit = false;
    controls_.showSelectZykUtil = false;
    controls_.showCommandEdit = false;
    controls_.showRemove = false;
    SetInjectorPath(currentFolder_ + "/" + kInjectorName);
  }
  // The edit always shows the path just chosen by the branch above.
  controls_.injectorEdit = injectorPath_;
  Changed(ViewPart::Controls);
}

void CBoxwrightDlg::OnBnClickedClose() { ports_.view.EndDialog(); }

} // namespace TlAddOn
