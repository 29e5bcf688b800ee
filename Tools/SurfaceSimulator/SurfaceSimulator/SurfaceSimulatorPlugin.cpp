// Entry points of the surface simulator library.
#include <NdZykHelper/CommonTool.h>

#include "SurfaceSimulator.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::SurfaceSimulatorPlugin, "SurfaceSimulator")
