// Bounded text helpers.
#include <cstdio>
#include <cstring>

#include <zApi/zString.h>

#include "BoundedText.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }
const char* OrEmpty(const char* text) { return text ? text : ""; }
unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

} // namespace

zStatus zStrCopy(char* dst, zSize capacity, const char* src) {
  if (!src) return zapi::Refuse(dst, capacity, zERROR_PARAMETER);
  return zapi::PutText(dst, capacity, src);
}

zStatus zStrCopyN(char* dst, zSize capacity, const char* src, zSize length) {
  if (!src) return zapi::Refuse(dst, capacity, zERROR_PARAMETER);
  return zapi::PutText(dst, capacity, std::string_view(src, strnlen(src, length)));
}

zStatus zStrAppend(char* dst, zSize capacity, const char* src) {
  if (!dst || capacity == 0) return zERROR_PARAMETER;
  const zSize used = strnlen(dst, capacity);
  if (used == capacity || !src) { // no terminating zero inside the buffer, or nothing to append
    dst[0] = '\0';
    return zERROR_PARAMETER;
  }
  const zSize add = std::strlen(src);
  if (add >= capacity - used) {
    dst[0] = '\0';
    return zERROR_BUFFER_SIZE;
  }
  std::memmove(dst + used, src, add + 1);
  return zOK;
}

zStatus zStrVPrintf(char* dst, zSize capacity, const char* format, va_list args) {
  if (!dst || capacity == 0) return zERROR_PARAMETER;
  dst[0] = '\0';
  if (!format) return zERROR_PARAMETER;
  // Measure first, so that a refused text never leaves a cut copy behind the zero.
  va_list measure;
  va_copy(measure, args);
  const int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed < 0) return zERROR_FORMAT;
  if (static_cast<zSize>(needed) >= capacity) return zERROR_BUFFER_SIZE;
  std::vsnprintf(dst, capacity, format, args);
  return zOK;
}

zStatus zStrPrintf(char* dst, zSize capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const zStatus status = zStrVPrintf(dst, capacity, format, args);
  va_end(args);
  return status;
}

zSize zStrLength(const char* text) { return text ? std::strlen(text) : 0; }

zBool zStrEquals(const char* a, const char* b) { return std::strcmp(OrEmpty(a), OrEmpty(b)) == 0; }

int zStrCompare(const char* a, const char* b) { return Sign(std::strcmp(OrEmpty(a), OrEmpty(b))); }

int zStrCompareN(const char* a, const char* b, zSize count) {
  return Sign(std::strncmp(OrEmpty(a), OrEmpty(b), count));
}

int zStrCompareLower(const char* a, const char* b) {
  // ASCII only: the result must not depend on the process locale.
  const auto* x = reinterpret_cast<const unsigned char*>(OrEmpty(a));
  const auto* y = reinterpret_cast<const unsigned char*>(OrEmpty(b));
  while (*x && Lower(*x) == Lower(*y)) {
    ++x;
    ++y;
  }
  return Sign(static_cast<int>(Lower(*x)) - static_cast<int>(Lower(*y)));
}
