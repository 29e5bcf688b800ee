// Bounded text helpers: a text that does not fit its buffer is refused with zERROR_BUFFER_SIZE and the
// buffer holds the empty text, never a cut copy (zStrAppend too). Capacities count the terminating zero.
// The comparisons read a null text as the empty text and answer -1, 0 or 1.
#pragma once
#include <stdarg.h>
#include <zApi/zObject.h>

zAPI_BEGIN

zAPI zStatus zStrCopy(char* dst, zSize capacity, const char* src);
zAPI zStatus zStrCopyN(char* dst, zSize capacity, const char* src, zSize length); /* at most `length` chars */
zAPI zStatus zStrAppend(char* dst, zSize capacity, const char* src);
zAPI zStatus zStrPrintf(char* dst, zSize capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
zAPI zStatus zStrVPrintf(char* dst, zSize capacity, const char* format, va_list args);
zAPI zSize zStrLength(const char* text); /* 0 for null */
zAPI zBool zStrEquals(const char* a, const char* b);
zAPI int zStrCompare(const char* a, const char* b);
zAPI int zStrCompareLower(const char* a, const char* b);
zAPI int zStrCompareN(const char* a, const char* b, zSize count);

/* String objects, the items of text lists. */
zAPI zStatus zString_Construct(zString* str, const char* text, zAlloc alloc); /* null text: "" */
zAPI const char* zString_Text(zString str); /* "" for a null handle */
zAPI zType zString_Type(void);              /* list item type of owned zString handles */

zAPI_END
