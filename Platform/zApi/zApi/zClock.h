// Replacing the runtime's clock: for hosts and tests only, not part of what the tools call.
#pragma once
#include <zApi/zTimer.h>

zAPI_BEGIN

typedef z64u (*zClockFn)(void* context);

/* Installs a clock answering microseconds; null restores the system clock. */
zAPI void zTimer_SetClock(zClockFn clock, void* context);

zAPI_END
