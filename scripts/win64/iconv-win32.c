/* See iconv.h. A descriptor is the source code page plus one; the input is converted whole, and a
   byte sequence that is not valid in the code page fails with EILSEQ as iconv does. */
#include "iconv.h"
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* Maps each source encoding name that iconv_open accepts to a Windows code page; same matches
   names without regard to case, and the first matching entry wins. */
static const struct {
  const char *name;
  unsigned codepage;
} names[] = {
  {"UTF-8", CP_UTF8},       {"UTF8", CP_UTF8},         {"ISO8859-1", 28591}, {"ISO-8859-1", 28591},
  {"ISO8859-2", 28592},     {"ISO8859-3", 28593},      {"ISO8859-4", 28594}, {"ISO8859-5", 28595},
  {"ISO8859-6", 28596},     {"ISO8859-7", 28597},      {"ISO8859-8", 28598}, {"ISO8859-9", 28599},
  {"ISO8859-10", 28600},    {"ISO8859-11", 874},       {"ISO8859-13", 28603}, {"ISO8859-14", 28604},
  {"ISO8859-15", 28605},    {"ISO8859-16", 28606},     {"SJIS", 932},        {"SHIFT_JIS", 932},
  {"BIG-5", 950},           {"BIG5", 950},             {"CP437", 437},       {"GB2312", 936},
  {"EUC-KR", 51949},        {"UTF-16BE", 1201},        {"UTF-16LE", 1200},   {"ASCII", 20127},
};

/* Compares whole strings without regard to case: "utf-8" matches "UTF-8", but "UTF-8X" does not,
   because the strings must end together. */
static int same(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (toupper((unsigned char)*a) != toupper((unsigned char)*b)) return 0;
  return *a == *b;
}

iconv_t iconv_open(const char *to, const char *from) {
  /* UTF-8 is the only target accepted; any other target fails with EINVAL before the source name
     is looked up. */
  if (!same(to, "UTF-8")) { errno = EINVAL; return (iconv_t)-1; }
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (same(from, names[i].name)) return (iconv_t)(uintptr_t)(names[i].codepage + 1);
  errno = EINVAL;
  return (iconv_t)-1;
}

size_t iconv(iconv_t cd, char **in, size_t *inleft, char **out, size_t *outleft) {
  /* A null or empty input converts nothing and returns 0, so a flush call with in null succeeds. */
  if (!in || !*in || !*inleft) return 0;
  unsigned cp = (unsigned)((uintptr_t)cd - 1);
  /* MultiByteToWideChar takes an int length, so a longer input is refused instead of being cut
     short. */
  if (*inleft > INT_MAX) { errno = E2BIG; return (size_t)-1; }
  int n = (int)*inleft;
  DWORD flags = (cp == CP_UTF8 || cp == 54936 || cp == 1200 || cp == 1201 ||
                 (cp >= 50220 && cp <= 57011)) ? 0 : MB_ERR_INVALID_CHARS;
  if (cp == CP_UTF8) flags = MB_ERR_INVALID_CHARS;
  /* This first call only measures the wide length; the second call, after the allocation, fills
     the buffer. */
  int wide = MultiByteToWideChar(cp, flags, *in, n, NULL, 0);
  if (wide <= 0) { errno = EILSEQ; return (size_t)-1; }
  WCHAR *w = malloc(sizeof(WCHAR) * (size_t)wide);
  if (!w) { errno = ENOMEM; return (size_t)-1; }
  MultiByteToWideChar(cp, flags, *in, n, w, wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, w, wide, NULL, 0, NULL, NULL);
  if (bytes <= 0) { free(w); errno = EILSEQ; return (size_t)-1; }
  /* The conversion is whole or nothing: if the output does not fit, nothing is consumed or
     written, and the caller may retry with a larger buffer. */
  if ((size_t)bytes > *outleft) { free(w); errno = E2BIG; return (size_t)-1; }
  WideCharToMultiByte(CP_UTF8, 0, w, wide, *out, bytes, NULL, NULL);
  free(w);
  *in += n;
  *inleft = 0;
  *out += bytes;
  *outleft -= (size_t)bytes;
  return 0;
}

/* A descriptor is only a number, so there is nothing to free. */
int iconv_close(iconv_t cd) {
  (void)cd;
  return 0;
}
