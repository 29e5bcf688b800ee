/* The part of iconv that zbar's QR text decoding uses, over the Windows code pages (MinGW has no
   iconv): conversions from a known single- or multi-byte encoding to UTF-8 only. */
#ifndef ZYK_WIN64_ICONV_H
#define ZYK_WIN64_ICONV_H
#include <stddef.h>
typedef void *iconv_t;
iconv_t iconv_open(const char *to, const char *from);
size_t iconv(iconv_t cd, char **in, size_t *inleft, char **out, size_t *outleft);
int iconv_close(iconv_t cd);
#endif
