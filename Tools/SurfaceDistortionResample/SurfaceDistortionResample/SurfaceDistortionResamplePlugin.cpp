// Entry points of the surface distortion resampling library.
#include <NdZykHelper/CommonTool.h>

#include "SurfaceDistortionResample.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::DistortionCorr2dPlugin, "SurfaceDistortionResample")
