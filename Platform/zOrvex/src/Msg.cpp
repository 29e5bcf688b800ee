// The message record: a list of owned object handles.
#include <memory>
#include <new>

#include <zApi/zArray.h>
#include <zApi/zType.h>
#include <zOrvex/zMsg.h>

namespace {

// The record's only state is its data list; destroying the list in the destructor releases the
// handles the list owns.
struct MsgObject final : zObjectStruct {
  MsgObject() noexcept : zObjectStruct(zKIND_MSG) {}
  ~MsgObject() override { zObject_Destroy(data); }
  zArrayList data = nullptr;
};

// dynamic_cast turns an object of any other kind into null, so every function here treats foreign
// handles like null ones.
MsgObject* AsMsg(zObject obj) noexcept { return obj ? dynamic_cast<MsgObject*>(obj) : nullptr; }

} // namespace

zStatus zMsg_Construct(zMsg* msg, zAlloc alloc) {
  if (!msg) return zERROR_PARAMETER;
  *msg = nullptr;
  // If the list cannot be constructed, the unique_ptr deletes the half-built record and *msg stays
  // null.
  std::unique_ptr<MsgObject> obj(new (std::nothrow) MsgObject());
  if (!obj) return zERROR_MEMORY;
  if (zStatus status = zArrayList_Construct(&obj->data, zObject_ItemType(), 0, alloc); status != zOK) return status;
  *msg = obj.release();
  return zOK;
}

zArrayList zMsg_Data(zMsg msg) {
  auto* m = AsMsg(msg);
  return m ? m->data : nullptr;
}

zBool zMsg_Is(zObject obj) { return AsMsg(obj) != nullptr; }
