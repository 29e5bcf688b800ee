// What the manager's core needs of the world around it: the view, the pickers, message boxes, the
// process runner, the clock and the worker executor. The Qt dialog and the tests supply them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace TlAddOn {

enum class ViewPart { Controls, ToolList, DependencyList, Log, Busy };

// The dialog: shows the core's state again when told which part changed.
class View {
public:
  virtual ~View() = default;
  virtual void Refresh(ViewPart part) = 0;
  // Ends the dialog as cancelled.
  virtual void EndDialog() = 0;
};

struct FileDialogSpec {
  std::string defaultExtension;
  std::string initialPath; // initial file name and folder
  std::string filter;      // "Text (*.ext)|*.ext||"
  bool multiple = false;
};

class Pickers {
public:
  virtual ~Pickers() = default;
  // The chosen existing files; empty when cancelled.
  virtual std::vector<std::string> OpenFiles(const FileDialogSpec& spec) = 0;
  virtual std::optional<std::string> PickFolder(const std::string& title, const std::string& initialFolder) = 0;
};

enum class BoxIcon { None, Error };

class MessageBoxes {
public:
  virtual ~MessageBoxes() = default;
  // Modal: returns when the user has closed the box.
  virtual void Show(const std::string& text, BoxIcon icon) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
};

struct ProcessResult {
  bool started = false;
  int exitCode = -1; // 128 + the signal for a program ended by a signal
  // What the program wrote to its standard output and error streams (the last kProcessOutputCap bytes
  // of each), and why it could not be started.
  std::string out;
  std::string err;
  std::string startError;
};

inline constexpr size_t kProcessOutputCap = 64 * 1024;

class ProcessRunner {
public:
  virtual ~ProcessRunner() = default;
  // Starts argv[0] with the argument vector in `workingFolder` and waits until it has ended, collecting
  // its two output streams. With `showConsole` they also pass through to the manager's own.
  virtual ProcessResult Run(const std::vector<std::string>& argv, const std::string& workingFolder,
                            bool showConsole) = 0;
};

struct LocalTime {
  int hour = -1;
  int minute = -1;
  int second = -1;
};

class Clock {
public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

// A job runs away from the dialog thread and returns what to do back on the dialog thread.
using Completion = std::function<void()>;
using Job = std::function<Completion()>;

class WorkerExecutor {
public:
  virtual ~WorkerExecutor() = default;
  virtual void Start(Job job) = 0;
  // Waits until every started job has ended (their completions may then never run).
  virtual void WaitAll() = 0;
};

} // namespace TlAddOn
