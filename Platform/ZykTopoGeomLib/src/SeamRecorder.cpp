// The recorder through a weak reference: the dynamic loader binds it to the test program's export, and
// a program without one leaves it null.
#include "Seam.h"

extern "C" __attribute__((weak, visibility("default"))) int ZykTopoSeam_Enter(const ZykTopoSeamCall* call, zStatus* injected);

namespace ZykTopo::Seam {

ZykTopoSeamEnterFn Recorder() noexcept { return ZykTopoSeam_Enter; }

} // namespace ZykTopo::Seam
