// Entry points of the mesh radial scanning library.
#include <NdZykHelper/CommonTool.h>

#include "MeshRadialScanning.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::MeshRadialScanningPlugin, "MeshRadialScanning")
