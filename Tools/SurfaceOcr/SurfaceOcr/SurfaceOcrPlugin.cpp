// Entry points of the surface OCR library.
#include <NdZykHelper/CommonTool.h>

#include "SurfaceOcr.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::SurfaceOcr, "SurfaceOcr")
