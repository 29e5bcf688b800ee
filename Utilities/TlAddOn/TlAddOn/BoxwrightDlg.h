// The manager's dialog without its toolkit: the controls' contents, the package rows, the log and
// every handler. A view shows this state and forwards the user's actions; workers never touch it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "PackageRows.h"
#include "Ports.h"
#include "Rules.h"
#include "Settings.h"

namespace TlAddOn {

// What the dialog's controls hold besides the three lists.
struct DialogControls {
  std::string title;
  bool firmwareRadio = true;                  // 1039
  bool folderRadio = false;                   // 1040
  std::string sourceCaption = "TlPryx Firmware:"; // 1042
  std::string firmwareEdit;                   // 1007: the source path in both modes
  std::string folderEdit;                     // 1008
  std::string versionLabel = "Static";        // 1029
  std::string injectorEdit;                   // 1003
  std::string commandEdit;                    // 1019
  std::string prefixEdit;                     // 1032
  bool showFirmwareEdit = true;               // 1007
  bool showFolderEdit = false;                // 1008
  bool showFirmwareButton = true;             // 1001
  bool showFolderButton = false;              // 1041
  bool showPrefix = true;                     // 1032 with its label 1043
  bool showSelectZykUtil = false;             // 1002
  bool showInjectorEdit = false;              // 1003
  bool showCommandEdit = false;               // 1019
  bool showRemove = false;                    // 1030
  // 1001, 1000, 1002, 1017, 1027 and 2, and with them everything else that starts or changes a load or
  // a run: 1041, both mode radios and 1030.
  bool buttonsEnabled = true;
  bool busyShown = false;
};

// Where the manager runs: its current folder at start and its settings file.
struct ManagerEnvironment {
  std::string currentFolder; // empty: the process's working folder
  std::string settingsPath = "./Default.ini";
};

struct ManagerPorts {
  View& view;
  Pickers& pickers;
  MessageBoxes& boxes;
  ProcessRunner& runner;
  Clock& clock;
  WorkerExecutor& executor;
};

class CBoxwrightDlg {
public:
  // The injector's file name on this platform (defined with the system's process runner).
  static const char* const kInjectorName;
  // A package manifest larger than this is refused unread: manifests take kilobytes.
  static constexpr int64_t kMaxManifestBytes = 1024 * 1024;

  CBoxwrightDlg(ManagerPorts ports, ManagerEnvironment environment = {});

  // Start-up of the dialog's contents.
  void OnInitDialog();

  // Buttons and controls.
  void OnBnClickedAddToolPackages();
  void OnBnClickedRun();
  void OnBnClickedClearLog();
  void OnBnClickedLoadSource();
  void OnBnClickedReset();
  void OnBnClickedRemove();
  void OnBnClickedClose();
  void OnBnClickedFirmwareMode();
  void OnBnClickedFolderMode();
  void OnStnDblClickVersion();
  void OnBnClickedSelectZykUtil();
  void SetPrefixText(const std::string& text) { controls_.prefixEdit = text; }

  // The tool list: a click or double click on a row (column given), a click on a column header, and a
  // check box the user toggled or a selection the user changed.
  void OnToolListClick(int row);
  void OnToolListDoubleClick(int row, int column);
  void OnToolListColumnClick(int column);
  void OnToolListCheck(int row, bool checked);
  void OnToolListSelect(const std::vector<int>& rows);

  // The single reporting operation: a log row (when `level` is shown) and optionally a message box.
  void AddLog(const std::string& text, int level, int kind, bool box);

  const DialogControls& Controls() const { return controls_; }
  const std::vector<ToolItem>& Tools() const { return tools_; }
  const std::vector<DependencyItem>& Dependencies() const { return deps_; }
  const std::vector<LogItem>& Log() const { return log_; }
  const std::vector<MyData>& Rows() const { return rows_; }
  int SelectedToolId() const { return selectedToolId_; }
  int SourceMode() const { return sourceMode_; }
  const std::string& SourceLabel() const { return sourceLabel_; }
  const std::string& InjectorPath() const { return injectorPath_; }
  const std::string& InjectorFolder() const { return injectorFolder_; }
  const FirmwareVersion& Firmware() const { return firmware_; }
  int LogLevel() const { return logLevel_; }
  bool Working() const { return working_; }
  // The command texts, for display and the log only: the injector is started with an argument vector.
  const std::string& ManifestCommand() const { return manifestCommand_; }
  const std::string& ConfigCommand() const { return configCommand_; }

private:
  // Packages and lists.
  void AddToolPackages();
  int LoadToolPackage(const std::string& tarPath, size_t& rowsCreated);
  void RefreshLists();
  void ClearPackages() { rows_.clear(); }
  void ResetState();
  void SetSourceMode();
  void ToolStateChanged();
  bool CheckFirmwareVersion(bool forRun);

  // Loading a source and running the injector.
  bool CheckZykUtilExists();
  bool WriteUpdateConfig();
  std::vector<std::string> ManifestArguments() const;
  std::vector<std::string> ConfigArguments() const;
  // Starts the injector on a worker. A run that is to write `output` succeeds only when that file is
  // there afterwards and is not the one that was there before. `then` runs on the dialog thread after
  // the common run reports, with the outcome and what the injector wrote.
  using RunDone = std::function<void(bool ok, const ProcessResult& result)>;
  void RunZykUtil(int mode, std::vector<std::string> argv, const std::string& output, RunDone then,
                  std::function<Completion(ProcessResult)> afterRun = {});
  void FinishRun(int mode, bool ok, const ProcessResult& result, const std::string& output);
  // The injector's own account of a failure: its error lines, or the last lines of its output.
  void LogInjectorCause(const ProcessResult& result);
  // Where a configuration run writes its result: a new archive beside the source, or the package
  // list of a host folder.
  std::string RunOutputPath() const;
  void SetBusy(bool busy);
  void SetInjectorPath(const std::string& path);
  std::string InjectorFile(const std::string& name) const {
    return injectorFolder_.empty() ? name : injectorFolder_ + "/" + name;
  }

  void Changed(ViewPart part) { ports_.view.Refresh(part); }

  ManagerPorts ports_;
  std::string currentFolder_;
  Settings settings_;

  DialogControls controls_;
  std::vector<ToolItem> tools_;
  std::vector<DependencyItem> deps_;
  std::vector<LogItem> log_;
  std::vector<MyData> rows_;

  int sourceMode_ = 0;
  std::string sourceLabel_;
  std::string sourcePath_;
  std::string currentPackagePath_;
  std::string tempManifestPath_;
  std::string duplicateToolName_;
  FirmwareVersion firmware_;
  std::string injectorPath_;
  std::string injectorFolder_;
  std::string outputPrefix_;
  std::vector<std::string> packagesToRemove_;
  std::vector<std::string> packagesToLoad_;
  std::string configCommand_;
  std::string manifestCommand_;
  int selectedToolId_ = 0;
  int developerCounter_ = 0;
  int logLevel_ = 0;
  bool working_ = false; // a load or a run is with a worker
};

} // namespace TlAddOn
