// Entry points of the side rotation alignment library.
#include <NdZykHelper/CommonTool.h>

#include "SideRotationAlign.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::SideRotationAlignPlugin, "SideRotationAlign")
