// Ports of the built-in trees: the inputs each takes and the outputs its switches select.
#pragma once
#include "Model.h"

namespace ZykTopo {

// Sets the output switches to the tree's defaults.
void ApplyOutputDefaults(ZykElement& element, int command);

} // namespace ZykTopo
