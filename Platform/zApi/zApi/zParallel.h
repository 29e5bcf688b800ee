// Parallel execution over the runtime's thread pool. The index range [0, count) is cut into contiguous
// shares, one per worker; the first failing status (in share order) is the result. The calling thread
// runs shares too. A share that throws counts as zFAIL (the exception stays on its thread); a call made
// from inside a share runs all its shares inline on that thread.
#pragma once
#include <zApi/zDefs.h>

zAPI_BEGIN

typedef struct zParallelArgsStruct* zParallelArgs;
typedef zStatus (*zParallelFn)(zParallelArgs args);

/* Runs `fn` over [0, count) in at most `workers` shares (0: one per pool thread), never more than the
   pool has threads nor than `count`, never an empty one. Count 0 runs nothing and answers 1. */
zAPI zStatus zParallel_Execute(zParallelFn fn, void* context, zSize count, zSize workers);
zAPI zSize zParallelArgs_Begin(zParallelArgs args);
zAPI zSize zParallelArgs_End(zParallelArgs args);
zAPI void* zParallelArgs_Context(zParallelArgs args);
zAPI zSize zParallelArgs_Worker(zParallelArgs args);
zAPI zSize zParallel_ThreadCount(void);

zAPI_END
