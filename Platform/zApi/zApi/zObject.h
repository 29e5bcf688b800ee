// Reference-counted object handles. Every platform object (array, list, string, message, graphic) is a
// zObject; the typed names below are documentation for the reader, the runtime checks the real type.
#pragma once
#include <zApi/zDefs.h>
#include <zApi/zType.h>

zAPI_BEGIN

typedef struct zObjectStruct* zObject;
typedef zObject zArray1;
typedef zObject zArray2;
typedef zObject zArrayList;
typedef zObject zString;
typedef zObject zMsg;

/* Kinds of object, answered by zObject_Kind. */
typedef enum zObjectKind {
  zKIND_NONE = 0,
  zKIND_ARRAY1 = 1,
  zKIND_ARRAY2 = 2,
  zKIND_ARRAYLIST = 3,
  zKIND_STRING = 4,
  zKIND_MSG = 5,     /* a platform message record (zOrvex) */
  zKIND_DATAMSG = 6, /* a host data message (profiles, surfaces, measurements) */
  zKIND_GRAPHIC = 7,
  zKIND_OTHER = 8
} zObjectKind;

/* Drops one reference; the object is freed with the last one. Null-safe: answers 1 for a null handle. */
zAPI zStatus zObject_Destroy(zObject obj);
/* Adds a reference and answers the same handle (null for null). */
zAPI zObject zObject_Share(zObject obj);
zAPI zObjectKind zObject_Kind(zObject obj);
zAPI z32s zObject_RefCount(zObject obj);

zAPI_END

#ifdef __cplusplus
#include <atomic>
// The object header, for the runtime libraries that define object kinds of their own.
struct zAPI zObjectStruct {
  explicit zObjectStruct(zObjectKind k) : kind(k) {}
  virtual ~zObjectStruct();
  zObjectStruct(const zObjectStruct&) = delete;
  zObjectStruct& operator=(const zObjectStruct&) = delete;
  std::atomic<int32_t> refs{1};
  const zObjectKind kind;
};
#endif
