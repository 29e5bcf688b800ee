// Parallel execution over the runtime's thread pool. The index range [0, count) is cut into contiguous
// shares, one per worker; the first failing status (in share order) is the result.
#pragma once
#include <zApi/zDefs.h>

zAPI_BEGIN

typedef struct zParallelArgsStruct* zParallelArgs;
typedef zStatus (*zParallelFn)(zParallelArgs args);

/* Runs `fn` over [0, count) with at most `workers` shares (0: one per pool thread). */
zAPI zStatus zParallel_Execute(zParallelFn fn, void* context, zSize count, zSize workers);
zAPI zSize zParallelArgs_Begin(zParallelArgs args);
zAPI zSize zParallelArgs_End(zParallelArgs args);
zAPI void* zParallelArgs_Context(zParallelArgs args);
zAPI zSize zParallelArgs_Worker(zParallelArgs args);
zAPI zSize zParallel_ThreadCount(void);

zAPI_END
