// Ports for the manager's tests: scripted pickers and answers, recorded message boxes and process
// starts, a fixed clock, and an executor whose jobs wait until the test lets them run.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoxwrightDlg.h"
#include "Ports.h"

namespace TlAddOnTests {

using namespace TlAddOn;

class FakeView : public View {
public:
  std::map<ViewPart, int> refreshed;
  bool ended = false;
  void Refresh(ViewPart part) override { ++refreshed[part]; }
  void EndDialog() override { ended = true; }
};

class FakePickers : public Pickers {
public:
  std::deque<std::vector<std::string>> files;        // answers of the file dialogs, in order
  std::deque<std::optional<std::string>> folders;   // answers of the folder picker
  std::vector<FileDialogSpec> fileDialogs;          // what was asked
  std::vector<std::pair<std::string, std::string>> folderDialogs;
  std::vector<std::string> OpenFiles(const FileDialogSpec& spec) override {
    fileDialogs.push_back(spec);
    if (files.empty()) return {};
    auto next = files.front();
    files.pop_front();
    return next;
  }
  std::optional<std::string> PickFolder(const std::string& title, const std::string& initial) override {
    folderDialogs.emplace_back(title, initial);
    if (folders.empty()) return std::nullopt;
    auto next = folders.front();
    folders.pop_front();
    return next;
  }
};

class FakeBoxes : public MessageBoxes {
public:
  std::vector<std::string> shown;
  std::vector<BoxIcon> icons;
  std::vector<std::string> asked;
  bool answer = true;
  void Show(const std::string& text, BoxIcon icon) override {
    shown.push_back(text);
    icons.push_back(icon);
  }
  bool AskYesNo(const std::string& text) override {
    asked.push_back(text);
    return answer;
  }
};

// A program that ran and ended with `exitCode`, having written `out` and `err`.
inline ProcessResult Exited(int exitCode, std::string out = "", std::string err = "") {
  ProcessResult result;
  result.started = true;
  result.exitCode = exitCode;
  result.out = std::move(out);
  result.err = std::move(err);
  return result;
}

// Acts as the injector: the manifest mode writes `uniMani`; the configuration mode writes its output
// where the injector would (a new archive beside the stock one, or a host folder's package list).
// Ends with `exitCode`.
std::function<ProcessResult(const std::vector<std::string>&)> FakeInjector(const std::string& uniMani, int exitCode = 0);

// Records every start; `onRun` may act as the injector (write files) and gives the result.
class FakeRunner : public ProcessRunner {
public:
  struct Call {
    std::vector<std::string> argv;
    std::string folder;
    bool showConsole;
  };
  std::vector<Call> calls;
  std::function<ProcessResult(const std::vector<std::string>&)> onRun = [](const std::vector<std::string>&) {
    return Exited(0);
  };
  ProcessResult Run(const std::vector<std::string>& argv, const std::string& folder, bool showConsole) override {
    calls.push_back({argv, folder, showConsole});
    return onRun(argv);
  }
};

class FixedClock : public Clock {
public:
  LocalTime now{9, 5, 7};
  LocalTime Now() override { return now; }
};

// Jobs wait in a queue: the test sees the busy state, then lets them run (job, then completion).
class QueuedExecutor : public WorkerExecutor {
public:
  std::deque<Job> jobs;
  void Start(Job job) override { jobs.push_back(std::move(job)); }
  void WaitAll() override {}
  void RunAll() {
    while (!jobs.empty()) {
      Job job = std::move(jobs.front());
      jobs.pop_front();
      if (Completion done = job()) done();
    }
  }
};

// A manager over the fakes, in a temporary current folder holding a stand-in injector file.
class ManagerHarness {
public:
  ManagerHarness();
  ~ManagerHarness();
  ManagerHarness(const ManagerHarness&) = delete;
  ManagerHarness& operator=(const ManagerHarness&) = delete;

  FakeView view;
  FakePickers pickers;
  FakeBoxes boxes;
  FakeRunner runner;
  FixedClock clock;
  QueuedExecutor executor;
  std::string folder; // the manager's current folder, where the injector lies
  std::unique_ptr<CBoxwrightDlg> dlg;

  // The texts of the log rows, newest first.
  std::vector<std::string> LogTexts() const;
  bool Logged(const std::string& text) const;
  // Writes a ".tar" package under folder/packages holding `manifest` as "zyk_manifest.xml".
  std::string Package(const std::string& fileName, const std::string& manifest);
  // A runner answer that writes `uniMani` where the manifest command asks for it.
  void InjectorWrites(const std::string& uniMani, int exitCode = 0);
  // Loads a firmware file through the (fake) injector, whose unified manifest is `uniMani`.
  void LoadFirmware(const std::string& uniMani);
};

// A package manifest: BeVersion, one ZykApp, one platform with the given File elements.
std::string PackageManifest(const std::string& beVersion, const std::string& name, const std::string& files = "");
std::string UnifiedManifest(const std::string& beVersion, const std::vector<std::string>& tools);

// Tar members built by hand, as hostile packages are: a POSIX header (signed checksum) and the data in
// whole blocks. `sizeField`, when given, is written as the size field's twelve bytes instead of the
// data's length in octal.
std::string TarMember(const std::string& name, const std::string& data, char typeflag = '0',
                      const std::string& sizeField = "");
// One pax extended record, "<length> <key>=<value>\n".
std::string PaxRecord(const std::string& key, const std::string& value);
// The two zero blocks that end an archive.
std::string TarEnd();

} // namespace TlAddOnTests
