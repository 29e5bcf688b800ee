/*
 * Implements ItemStore, a byte buffer of items whose size comes from the item type. Allocate and
 * Attach replace the contents. Resize, Reserve, Insert and Remove change owned storage only, and
 * Drop returns to empty owned storage. For object item types each slot holds a zObject handle,
 * which owned storage destroys when items are cut off, removed, zeroed or dropped.
 */
#include "ItemStore.h"

#include <cstdlib>
#include <cstring>

namespace zapi {

// Uses the compiler's overflow builtin, so the product count × item size must fit in zSize.
bool ByteSize(zType type, zSize count, zSize* bytes) noexcept {
  return !__builtin_mul_overflow(count, type->size, bytes);
}

void ItemStore::DestroyHandles(zSize from, zSize to) noexcept {
  if (!OwnsHandles()) return;
  for (zSize i = from; i < to; ++i) {
    zObject handle = nullptr;
    // Reads the handle stored in slot i; slots are stepped by the handle size, sizeof(zObject).
    std::memcpy(&handle, data_ + i * sizeof(zObject), sizeof(zObject));
    zObject_Destroy(handle);
  }
}

void ItemStore::Drop() noexcept {
  DestroyHandles(0, count_);
  if (owned_) std::free(data_);
  data_ = nullptr;
  count_ = capacity_ = 0;
  // Resetting owned_ to true means a former view becomes empty owned storage that Resize and
  // Insert accept.
  owned_ = true;
}

zStatus ItemStore::Allocate(zSize count, bool zero) noexcept {
  Drop();
  zSize bytes = 0;
  if (!ByteSize(type_, count, &bytes)) return zERROR_MEMORY;
  if (count > 0) {
    // Handles must start null, whatever the caller asks.
    data_ = static_cast<unsigned char*>(zero || type_->isObject ? std::calloc(count, type_->size) : std::malloc(bytes));
    if (!data_) return zERROR_MEMORY;
  }
  count_ = capacity_ = count;
  return zOK;
}

void ItemStore::Attach(void* data, zSize count) noexcept {
  Drop();
  data_ = static_cast<unsigned char*>(data);
  count_ = capacity_ = count;
  owned_ = false;
}

zStatus ItemStore::Grow(zSize minCapacity, bool amortised) noexcept {
  if (minCapacity <= capacity_) return zOK;
  zSize capacity = minCapacity;
  if (amortised) {
    // Doubling is skipped when it would overflow. Example: capacity 4 with a minimum of 5 becomes
    // 8. Capacity 0 with a minimum of 1 becomes the floor of 4.
    zSize doubled = capacity_ > (static_cast<zSize>(-1) / 2) ? minCapacity : capacity_ * 2;
    if (doubled > capacity) capacity = doubled;
    if (capacity < 4) capacity = 4;
  }
  zSize bytes = 0;
  if (!ByteSize(type_, capacity, &bytes)) return zERROR_MEMORY;
  // realloc keeps the existing items. On failure, data_ and capacity_ are left untouched.
  auto* data = static_cast<unsigned char*>(std::realloc(data_, bytes));
  if (!data) return zERROR_MEMORY;
  data_ = data;
  capacity_ = capacity;
  return zOK;
}

zStatus ItemStore::Resize(zSize count, bool amortised) noexcept {
  if (!owned_) return zERROR_UNSUPPORTED;
  if (count < count_) {
    DestroyHandles(count, count_);
  } else if (count > count_) {
    if (zStatus status = Grow(count, amortised); status != zOK) return status;
    // New items start as zero bytes, which for object types means null handles.
    std::memset(data_ + count_ * type_->size, 0, (count - count_) * type_->size);
  }
  count_ = count;
  return zOK;
}

zStatus ItemStore::Reserve(zSize capacity) noexcept {
  if (!owned_) return zERROR_UNSUPPORTED;
  return Grow(capacity, false);
}

zStatus ItemStore::Insert(zSize index, const void* item) noexcept {
  if (!owned_) return zERROR_UNSUPPORTED;
  if (!item) return zERROR_PARAMETER;
  if (index > count_) return zERROR_RANGE;
  const zSize size = type_->size;
  // The item may live in this very storage, which growing can move.
  const auto* bytes = static_cast<const unsigned char*>(item);
  // For an item inside the live storage, the offset is saved because realloc in Grow may move
  // data_. Example: with size 4, inserting at index 1 an item at offset 8, the memmove shifts that
  // item to offset 12, so it is copied from there.
  const bool inside = data_ && bytes >= data_ && bytes < data_ + count_ * size;
  const zSize offset = inside ? static_cast<zSize>(bytes - data_) : 0;
  if (zStatus status = Grow(count_ + 1, true); status != zOK) return status;
  if (inside) {
    bytes = data_ + offset;
    if (offset >= index * size) bytes += size; // shifted by the move below
  }
  std::memmove(data_ + (index + 1) * size, data_ + index * size, (count_ - index) * size);
  std::memcpy(data_ + index * size, bytes, size);
  ++count_;
  return zOK;
}

zStatus ItemStore::Remove(zSize index) noexcept {
  if (!owned_) return zERROR_UNSUPPORTED;
  if (index >= count_) return zERROR_RANGE;
  DestroyHandles(index, index + 1);
  const zSize size = type_->size;
  // Closes the gap. The removed handle was destroyed first, so the store no longer refers to it.
  std::memmove(data_ + index * size, data_ + (index + 1) * size, (count_ - index - 1) * size);
  --count_;
  return zOK;
}

void ItemStore::Zero() noexcept {
  DestroyHandles(0, count_);
  // Handles are destroyed before their slots are cleared; count and capacity stay the same.
  if (count_ > 0) std::memset(data_, 0, count_ * type_->size);
}

} // namespace zapi
