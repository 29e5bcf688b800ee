// Entry points of the profile sort library.
#include <NdZykHelper/CommonTool.h>

#include "ProfileSort.h"

ND_DEFINE_TOOL_PLUGIN(Nd::Tools::ProfileSort, "ProfileSort")
