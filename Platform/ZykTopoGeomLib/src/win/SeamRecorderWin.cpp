// The recorder in the export table of the program's own module: Windows binds no weak reference across
// modules, so a weak symbol would stay null even where the program defines it.
#include <windows.h>
#include "../Seam.h"

namespace ZykTopo::Seam {

ZykTopoSeamEnterFn Recorder() noexcept {
  static const ZykTopoSeamEnterFn recorder = [] {
    const HMODULE program = GetModuleHandleW(nullptr);
    return program == nullptr ? nullptr
                              : reinterpret_cast<ZykTopoSeamEnterFn>(
                                    reinterpret_cast<void*>(GetProcAddress(program, "ZykTopoSeam_Enter")));
  }();
  return recorder;
}

} // namespace ZykTopo::Seam
