// The application object of the Windows program: sets up the system's controls and COM, runs the
// dialog, and waits for a running injector before it ends.
#pragma once

namespace TlAddOn {

class CBoxwrightApp {
public:
  // Returns false: the program ends once the dialog has closed.
  bool InitInstance();
  // The program's exit code: 0, or 1 when the dialog could not be created (the reason was reported).
  int ExitCode() const { return exitCode_; }

private:
  int exitCode_ = 0;
};

} // namespace TlAddOn
