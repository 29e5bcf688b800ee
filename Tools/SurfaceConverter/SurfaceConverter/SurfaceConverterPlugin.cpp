// Entry points of the surface converter library.
#include <NdZykHelper/CommonTool.h>

#include "SurfaceConverter.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::SurfaceConverter, "SurfaceConverter")
