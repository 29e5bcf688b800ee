// Base runtime: statuses, scalar types and the small records the tools exchange.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define zAPI_BEGIN extern "C" {
#define zAPI_END }
#else
#define zAPI_BEGIN
#define zAPI_END
#endif

#define zAPI __attribute__((visibility("default")))

typedef int32_t zStatus;

// 1 is success; every other value is a failure. 0 is a failure without a code (also a missing handle).
#define zOK 1
#define zFAIL 0
#define zERROR_NOT_FOUND (-999)
#define zERROR_MEMORY (-998)
#define zERROR_PARAMETER (-997)
#define zERROR_UNSUPPORTED (-996)
#define zERROR_BUFFER_SIZE (-995) /* a text or data block does not fit its buffer */
#define zERROR_IO (-994)
#define zERROR_FORMAT (-993)      /* malformed file or record */
#define zERROR_TYPE (-992)        /* handle of another object type */
#define zERROR_RANGE (-991)       /* index outside the object */
#define zERROR_NOT_IMPLEMENTED (-989)
#define zERROR_NOT_READY (-988)
#define zERROR_UNAVAILABLE (-984)

typedef int32_t zBool;
typedef int8_t z8s;
typedef uint8_t z8u;
typedef int16_t z16s;
typedef uint16_t z16u;
typedef int32_t z32s;
typedef uint32_t z32u;
typedef int64_t z64s;
typedef uint64_t z64u;
typedef float z32f;
typedef double z64f;
typedef size_t zSize;

// Null markers of the runtime.
#define z16S_NULL ((z16s)-32768)
#define z64F_NULL (-1.7976931348623157e308)

typedef struct zPoint16s { z16s x, y; } zPoint16s;
typedef struct zPoint32s { z32s x, y; } zPoint32s;
typedef struct zPoint2d64f { z64f x, y; } zPoint2d64f;
typedef struct zPoint3d32f { z32f x, y, z; } zPoint3d32f;
typedef struct zPoint3d64f { z64f x, y, z; } zPoint3d64f;
// Centre then size, each in X, Y, Z.
typedef struct zRect3d64f { z64f x, y, z, width, length, height; } zRect3d64f;
typedef struct zRange64f { z64f min, max; } zRange64f;

// Opaque memory allocator handed from the host to the tools; null means the default allocator.
typedef struct zAllocStruct* zAlloc;
