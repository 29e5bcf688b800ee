// Entry points of the test tool library.
#include <NdZykHelper/CommonTool.h>

#include "TestTool.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::TestTool, "TestTool")
