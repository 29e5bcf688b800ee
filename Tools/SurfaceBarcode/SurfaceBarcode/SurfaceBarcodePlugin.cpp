// Entry points of the surface barcode library.
#include <NdZykHelper/CommonTool.h>

#include "SurfaceBarcode.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::SurfaceBarcode, "SurfaceBarcode")
