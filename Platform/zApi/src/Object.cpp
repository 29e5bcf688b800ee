// Reference counting of the object header shared by every platform object kind.
#include <zApi/zObject.h>

zObjectStruct::~zObjectStruct() = default;

zStatus zObject_Destroy(zObject obj) {
  if (!obj) return zOK;
  // acq_rel: the last owner must see every write made through the other references before freeing.
  if (obj->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete obj;
  return zOK;
}

zObject zObject_Share(zObject obj) {
  if (obj) obj->refs.fetch_add(1, std::memory_order_relaxed);
  return obj;
}

zObjectKind zObject_Kind(zObject obj) { return obj ? obj->kind : zKIND_NONE; }

z32s zObject_RefCount(zObject obj) { return obj ? obj->refs.load(std::memory_order_acquire) : 0; }
