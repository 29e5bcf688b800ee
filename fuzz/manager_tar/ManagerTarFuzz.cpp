// The manager's reading of a tool package on any bytes as a ".tar": the member walk, the copy of the
// manifest to its temporary file and the reading of that file, as "Add Tool Packages..." does it. A
// package either gives rows or is logged as failed; the temporary manifest never stays behind.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../FuzzFile.h"
#include "BoxwrightDlg.h"

namespace {

using namespace TlAddOn;

struct NoView : View {
  void Refresh(ViewPart) override {}
  void EndDialog() override {}
};
// Every file dialog answers with the package.
struct PackagePicker : Pickers {
  std::string package;
  std::vector<std::string> OpenFiles(const FileDialogSpec&) override { return {package}; }
  std::optional<std::string> PickFolder(const std::string&, const std::string&) override { return std::nullopt; }
};
struct NoBoxes : MessageBoxes {
  void Show(const std::string&, BoxIcon) override {}
  bool AskYesNo(const std::string&) override { return false; }
};
struct NoRunner : ProcessRunner {
  ProcessResult Run(const std::vector<std::string>&, const std::string&, bool) override { std::abort(); }
};
struct NoClock : Clock {
  LocalTime Now() override { return {}; }
};
struct NoExecutor : WorkerExecutor {
  void Start(Job) override { std::abort(); }
  void WaitAll() override {}
};

bool Ends(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NoView view;
  static PackagePicker pickers;
  static NoBoxes boxes;
  static NoRunner runner;
  static NoClock clock;
  static NoExecutor executor;
  static const std::filesystem::path folder = [] {
    const auto dir = ZykFuzz::ScratchFolder() / "manager";
    std::filesystem::create_directories(dir);
    return dir;
  }();
  static CBoxwrightDlg dlg({view, pickers, boxes, runner, clock, executor},
                           {folder.string(), (folder / "Default.ini").string()});
  static const bool started = [] {
    dlg.OnInitDialog();
    return true;
  }();
  (void)started;

  pickers.package = ZykFuzz::WriteInput("Package.tar", data, size).string();
  dlg.OnBnClickedAddToolPackages();
  const std::string& summary = dlg.Log().at(0).col[kLogText];
  const bool counted = summary == "Loading tool package(s): 1 succeeded, 0 failed" ||
                       summary == "Loading tool package(s): 0 succeeded, 1 failed";
  if (!counted) std::abort();
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (Ends(entry.path().filename().string(), "_TempTlPkg.xml")) std::abort();
  for (const MyData& row : dlg.Rows())
    if (row.packagePath != pickers.package || row.installed != 0) std::abort();
  // The next input is a package of the same name: it must not count as already added.
  dlg.OnBnClickedReset();
  dlg.OnBnClickedClearLog();
  return 0;
}
