// Microsecond time of a monotonic clock. Hosts and tests may replace the clock through zClock.h.
#pragma once
#include <zApi/zDefs.h>

zAPI_BEGIN

zAPI z64u zTimer_Now(void); /* microseconds of a monotonic clock */

zAPI_END
