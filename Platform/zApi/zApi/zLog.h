// Diagnostic log of the runtime. Lines go to the installed handlers, or to stderr when there are none.
#pragma once
#include <zApi/zDefs.h>

zAPI_BEGIN

typedef void (*zLogHandler)(void* receiver, const char* line);

zAPI void zLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
zAPI zStatus zLog_AddHandler(zLogHandler handler, void* receiver);
zAPI zStatus zLog_RemoveHandler(zLogHandler handler, void* receiver);

zAPI_END
