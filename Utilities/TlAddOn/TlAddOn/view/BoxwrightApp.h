// The program: the dialog with the real ports, run modally.
#pragma once

namespace TlAddOn {

class CBoxwrightApp {
public:
  // Runs the dialog until it closes and its workers have ended; false, so that the program then ends.
  bool InitInstance();
};

} // namespace TlAddOn
