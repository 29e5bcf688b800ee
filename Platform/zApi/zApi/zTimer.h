// Microsecond time. The clock can be replaced (tests use a fake one through testsupport).
#pragma once
#include <zApi/zDefs.h>

zAPI_BEGIN

typedef z64u (*zClockFn)(void* context);

zAPI z64u zTimer_Now(void); /* microseconds of a monotonic clock */
/* Installs a clock; null restores the system clock. */
zAPI void zTimer_SetClock(zClockFn clock, void* context);

zAPI_END
