// Loading a source through the injector's manifest mode, "Run" with its refusals, the update
// configuration, and choosing the injector. The injector runs on a worker; everything it changes in
// the dialog happens in the completion, on the dialog thread.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "BoxwrightDlg.h"
#include "Manifest.h"
#include "UpdateConfig.h"
#include "WholeFile.h"

namespace TlAddOn {

namespace {

bool IsFile(const std::string& path) { return IsRegularFile(path); }

void RemoveIfPresent(const std::string& path) {
  if (IsFile(path)) RemoveFile(path);
}

std::string FolderOfFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The non-empty lines of a stream's text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A failure's error lines rarely run long; a flood is shown by its end, where the cause is.
constexpr size_t kMaxCauseLines = 20;
// Without error lines the last lines of the output say what the injector did last.
constexpr size_t kMaxOutputLines = 5;

} // namespace

// One flag drives both the busy indicator and the enabled state of the controls, so the two are
// always refreshed together and can never disagree.
void CBoxwrightDlg::SetBusy(bool busy) {
  controls_.busyShown = busy;
  controls_.buttonsEnabled = !busy;
  Changed(ViewPart::Busy);
  Changed(ViewPart::Controls);
}

// A missing injector is reported in both the log and a message box. Every caller stops there,
// before it clears or changes anything that depends on a run.
bool CBoxwrightDlg::CheckZykUtilExists() {
  if (IsFile(injectorPath_)) return true;
  AddLog("Cannot Find [TlZkykUtil.exe].", 0, 2, true);
  return false;
}

// Folder sources are passed as the archive too, because OnBnClickedLoadSource copies the source
// path into firmwareEdit before this is called.
std::vector<std::string> CBoxwrightDlg::ManifestArguments() const {
  return {injectorPath_, "--manifest", InjectorFile("uniMani.xml"), "--archive", controls_.firmwareEdit};
}

// The configuration file is named relative to the working folder that RunZykUtil gives the runner
// (currentFolder_), not through InjectorFile.
std::vector<std::string> CBoxwrightDlg::ConfigArguments() const {
  return {injectorPath_, "--config", "update_config.xml", "--platform", "all"};
}

// Everything the worker needs is copied into the lambda before it starts. Only the runner and
// `this` are shared, and dialog members are touched only in the returned completion, on the dialog
// thread.
void CBoxwrightDlg::RunZykUtil(int mode, std::vector<std::string> argv, const std::string& output, RunDone then,
                               std::function<Completion(ProcessResult)> afterRun) {
  SetBusy(true);
  working_ = true;
  controls_.commandEdit = mode == 1 ? configCommand_ : manifestCommand_;
  Changed(ViewPart::Controls);
  ProcessRunner& runner = ports_.runner;
  const std::string folder = currentFolder_;
  const bool showConsole = developerCounter_ != 0;
  // The stamp is taken before the start, so a file that merely existed beforehand does not count
  // as written.
  const FileStamp before = FileStamp::Of(output);
  ports_.executor.Start([this, &runner, argv = std::move(argv), folder, showConsole, mode, output, before,
                         then = std::move(then), afterRun = std::move(afterRun)]() -> Completion {
    const ProcessResult result = runner.Run(argv, folder, showConsole);
    // An exit code of 0 is not enough: a run that changed nothing ends well and writes nothing.
    const bool wrote = output.empty() || FileStamp::Of(output).IsNewerThan(before);
    const bool ok = result.started && result.exitCode == 0 && wrote;
    // afterRun runs on the worker, for example to parse the manifest just written. Its completion
    // runs after FinishRun and before `then`, so `then` sees its result and working_ already
    // false.
    Completion more = afterRun ? afterRun(result) : Completion();
    return [this, mode, ok, result, output, then, more]() {
      FinishRun(mode, ok, result, output);
      working_ = false;
      if (more) more();
      then(ok, result);
    };
  });
}

// Mode 1 is the configuration run: only it adds the outcome box and the written path. Other modes
// end with log rows alone.
void CBoxwrightDlg::FinishRun(int mode, bool ok, const ProcessResult& result, const std::string& output) {
  if (!result.started) AddLog("Fail to run TlZykUtil", 0, 2, false);
  SetBusy(false);
  AddLog(ok ? "Run TlZykUtil Successfully." : "Fail to run TlZykUtil.", 0, 0, false);
  if (mode == 1) {
    AddLog(ok ? "Firmware file was created successfully." : "Fail to create firmware file.", 0, 3, true);
    if (ok && !output.empty()) AddLog("Written: " + output, 0, 0, false);
  }
  Changed(ViewPart::ToolList);
}

void CBoxwrightDlg::LogInjectorCause(const ProcessResult& result) {
  if (!result.started) {
    AddLog("TlZykUtil could not be started: " + (result.startError.empty() ? std::string("unknown reason") : result.startError),
           0, 2, false);
    return;
  }
  std::vector<std::string> lines = Lines(result.err);
  size_t keep = kMaxCauseLines;
  if (lines.empty()) {
    lines = Lines(result.out);
    keep = kMaxOutputLines;
  }
  if (lines.size() > keep) {
    AddLog("(" + std::to_string(lines.size() - keep) + " earlier lines of TlZykUtil not shown)", 0, 2, false);
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
  }
  for (const std::string& line : lines) AddLog(line, 0, 2, false);
  if (lines.empty() && result.exitCode != 0)
    AddLog("TlZykUtil ended with exit code " + std::to_string(result.exitCode) + " without a message.", 0, 2, false);
}

// A folder source writes its package list inside the folder. A file "/d/fw.dat" with prefix "new"
// gives "/d/new-fw.dat", and "fw.dat" alone gives "new-fw.dat". An empty source yields an empty
// path, which RunZykUtil treats as nothing to check.
std::string CBoxwrightDlg::RunOutputPath() const {
  if (sourcePath_.empty()) return {};
  if (IsFolder(sourcePath_)) return sourcePath_ + "/zykPackages.xml";
  const size_t slash = sourcePath_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : sourcePath_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? sourcePath_ : sourcePath_.substr(slash + 1);
  return folder + outputPrefix_ + "-" + name;
}

// The version and both paths are cleared before the injector check and the picker. A refusal or a
// cancelled picker therefore leaves no source shown, not the previous one.
void CBoxwrightDlg::OnBnClickedLoadSource() {
  if (working_) return;
  firmware_.Clear();
  // The version shown is that of the source, which is no longer loaded.
  controls_.versionLabel = "Not Loaded";
  controls_.firmwareEdit.clear();
  controls_.folderEdit.clear();
  Changed(ViewPart::Controls);
  if (!CheckZykUtilExists()) return;

  if (sourceMode_ == 1) {
    std::string initial = settings_.Read("TlXPath");
    if (initial.empty()) initial = currentFolder_;
    const std::optional<std::string> folder = ports_.pickers.PickFolder("Select TlAccelerator", initial);
    if (!folder) return;
    // The remembered folder is stored with a trailing backslash; the folder chosen now is used as
    // returned.
    settings_.Write("TlXPath", EnsureTrailingBackslash(*folder));
    currentPackagePath_ = sourcePath_ = *folder;
    controls_.folderEdit = *folder;
    AddLog("TlX Folder were loaded.", 0, 0, false);
  } else {
    FileDialogSpec spec;
    spec.defaultExtension = "Firmware";
    spec.initialPath = settings_.Read("FirmwarePath");
    spec.filter = "dat Files (*.dat)|*.dat||";
    const std::vector<std::string> chosen = ports_.pickers.OpenFiles(spec);
    // Only the first chosen file is used, and cancelling returns with the source already cleared.
    if (chosen.empty()) return;
    settings_.Write("FirmwarePath", EnsureTrailingBackslash(FolderOfFile(chosen.front())));
    currentPackagePath_ = sourcePath_ = chosen.front();
  }

  // The rows of the previous source go, and with them their dependencies; the lists are rebuilt so that
  // whatever the load ends in, they show only the rows that are left.
  std::erase_if(rows_, [](const MyData& row) { return row.installed != 0; });
  // Rows that came from a source have installed set to 1 and are dropped; rows read from added
  // .tar packages have 0 and stay.
  RefreshLists();

  controls_.firmwareEdit = sourcePath_;
  manifestCommand_ = Quoted(injectorPath_) + " --manifest " + Quoted(InjectorFile("uniMani.xml")) + " --archive " +
                     Quoted(controls_.firmwareEdit);
  const std::string uniMani = InjectorFile("uniMani.xml");
  // The old manifest is deleted first, so a run that writes none is reported as missing (result
  // 1), never parsed from a stale copy.
  RemoveIfPresent(uniMani);

  // The unified manifest is read on the worker; the rows join the dialog in the completion.
  auto read = std::make_shared<ManifestRead>();
  // The context is copied by value here, so the worker never reads dialog members.
  const ManifestContext context{currentPackagePath_, sourceLabel_};
  RunZykUtil(
      0, ManifestArguments(), {},
      [this, read](bool ok, const ProcessResult& result) {
        if (!ok) {
          controls_.firmwareEdit.clear();
          AddLog("Fail to load firmware file\n(Check TlZykUtil.exe)", 0, 2, true);
          LogInjectorCause(result);
        } else {
          if (read->firmwareVersion) {
            firmware_.Set(*read->firmwareVersion);
            controls_.versionLabel = *read->firmwareVersion;
          }
          const size_t created = read->rows.size();
          for (MyData& row : read->rows) rows_.push_back(std::move(row));
          // Results: 0 read, 1 manifest missing, 3 XML unreadable, 4 an element out of place. Rows
          // read before a failure have already been added above.
          if (read->result == 0) {
            AddLog(created == 0 ? "Firmware file loaded successfully."
                                : "Firmware file loaded successfully - existing tool packages found.",
                   0, 0, false);
            RefreshLists();
            CheckFirmwareVersion(false);
          } else {
            AddLog("Cannot Find extracted [uniMani.xml].", 0, 2, true);
            if (read->result == 1) controls_.firmwareEdit.clear();
            switch (read->result) {
            case 1:
              AddLog("Fail to load firmware file\n(Cannot extract xml)", 0, 2, true);
              LogInjectorCause(result);
              break;
            case 3:
              AddLog("failed to load XML file.", 0, 2, false);
              break;
            case 4:
              AddLog("*** Exception occurred ***", 0, 2, false);
              break;
            default:
              AddLog("*** Unexpected Error ***", 0, 2, false);
              break;
            }
          }
        }
        Changed(ViewPart::Controls);
        Changed(ViewPart::ToolList);
        Changed(ViewPart::DependencyList);
      },
      [read, uniMani, context](ProcessResult result) -> Completion {
        // The manifest is parsed only after a clean exit. In any other case ok is false and the
        // handler takes its first branch without looking at `read`.
        if (result.started && result.exitCode == 0) *read = LoadXmlFile(uniMani, ManifestKind::Source, context);
        return {};
      });
}

// The refusals run in a fixed order: external dependency conflict, firmware conflict, duplicate
// tool names, missing injector, no source. Each stops with its own message before anything is
// written.
void CBoxwrightDlg::OnBnClickedRun() {
  if (working_) return;
  outputPrefix_ = controls_.prefixEdit;
  if (CheckExtDependencyConflictsForRun(tools_, deps_)) {
    AddLog("Version conflict detected for external dependency", 0, 2, true);
    return;
  }
  const bool firmwareConflict = CheckFirmwareVersion(true);
  // The tool list is refreshed whether or not the firmware check refuses, so whatever the check
  // recorded is shown.
  Changed(ViewPart::ToolList);
  if (firmwareConflict) {
    AddLog("Version conflict detected with Firmware", 0, 2, true);
    return;
  }
  if (const auto duplicate = CheckDuplicateToolNames(tools_)) {
    duplicateToolName_ = *duplicate;
    AddLog("Not allow duplicate tool name\n(" + *duplicate + ")", 0, 2, true);
    return;
  }
  if (!CheckZykUtilExists()) return;
  if (controls_.firmwareEdit.empty()) {
    AddLog("Select Firmware File", 0, 1, true);
    return;
  }
  packagesToRemove_.clear();
  for (const ToolItem& tool : tools_)
    if (!tool.checked && tool.col[kToolSource] == sourceLabel_) packagesToRemove_.push_back(tool.col[kToolName]);
  packagesToLoad_.clear();
  // Rows and tools are paired by index, stopping at the shorter list. A source ending "TAR" lowers
  // to "tar", so case does not matter.
  for (size_t i = 0; i < rows_.size() && i < tools_.size(); ++i) {
    std::string tail = LastChars(tools_[i].col[kToolSource], 3);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tools_[i].checked && tail == "tar") packagesToLoad_.push_back(rows_[i].packagePath);
  }
  AddLog("Command : TlZykUtil.exe --config update_config.xml --platform all", 1, 0, false);
  configCommand_ = Quoted(injectorPath_) + " --config update_config.xml --platform all";
  // No run starts unless the configuration file was written.
  if (!WriteUpdateConfig()) return;
  RunZykUtil(1, ConfigArguments(), RunOutputPath(), [this](bool ok, const ProcessResult& result) {
    if (ok) return;
    AddLog("Fail to excute TlZykUtil for new firmware.", 0, 2, true);
    LogInjectorCause(result);
  });
}

// The previous configuration file is removed before the nothing-to-do check, so a refused run
// never leaves an old one for the injector.
bool CBoxwrightDlg::WriteUpdateConfig() {
  if (injectorFolder_.empty()) {
    ports_.boxes.Show("Select Target Folder", BoxIcon::Error);
    return false;
  }
  UpdateConfig config;
  config.outputPrefix = outputPrefix_;
  config.stockPackage = sourcePath_;
  config.packagesToRemove = packagesToRemove_;
  config.packagesToLoad = packagesToLoad_;
  const std::string path = InjectorFile("update_config.xml");
  RemoveIfPresent(path);
  if (packagesToRemove_.empty() && packagesToLoad_.empty()) {
    AddLog("No operation is needed", 0, 1, true);
    return false;
  }
  if (!WriteWholeFile(path, UpdateConfigXml(config))) {
    ports_.boxes.Show("Save Error", BoxIcon::None);
    return false;
  }
  // Success is judged by the file being present after the write, not by the write's return alone.
  if (IsFile(path)) {
    AddLog(path, 1, 0, false);
    AddLog("[Update_Config.xml] successfully created.", 1, 0, false);
    return true;
  }
  AddLog("Fail to create [Update_Config.xml]", 1, 0, false);
  return false;
}

void CBoxwrightDlg::OnBnClickedSelectZykUtil() {
  if (working_) return;
  FileDialogSpec spec;
  spec.defaultExtension = kInjectorName;
  spec.initialPath = settings_.Read("ZykUtilPath");
  spec.filter = std::string(kInjectorName) + " (" + kInjectorName + ")|" + kInjectorName + "||";
  const std::vector<std::string> chosen = ports_.pickers.OpenFiles(spec);
  if (chosen.empty()) return;
  const std::string& path = chosen.front();
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The name must match the injector's name exactly. A wrong file clears the edit but keeps the
  // previously set injector path.
  if (name != kInjectorName) {
    AddLog("The selected file is invalid.", 0, 2, true);
    controls_.injectorEdit.clear();
  } else {
    SetInjectorPath(path);
    controls_.injectorEdit = path;
    settings_.Write("ZykUtilPath", path);
  }
  Changed(ViewPart::Controls);
}

} // namespace TlAddOn
