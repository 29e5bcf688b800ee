// Item storage behind the arrays and lists: owned (malloc'ed, zero-filled) or a view of outside memory.
// Owned storage of an object item type owns the handles in it.
#pragma once
#include <zApi/zObject.h>

namespace zapi {

class ItemStore {
public:
  explicit ItemStore(zType type) noexcept : type_(type) {}
  ~ItemStore() { Drop(); }
  ItemStore(const ItemStore&) = delete;
  ItemStore& operator=(const ItemStore&) = delete;

  zType Type() const noexcept { return type_; }
  zSize Count() const noexcept { return count_; }
  zSize Capacity() const noexcept { return capacity_; }
  bool Owned() const noexcept { return owned_; }
  unsigned char* Data() const noexcept { return data_; }
  void* At(zSize index) const noexcept { return index < count_ ? data_ + index * type_->size : nullptr; }

  // Owned storage of exactly `count` zero items (left as the allocator gives them when `zero` is false,
  // for plain item types only); what was held is dropped first.
  zStatus Allocate(zSize count, bool zero = true) noexcept;
  // A view of `count` items at `data`; what was held is dropped first.
  void Attach(void* data, zSize count) noexcept;
  // Owned only. New items are zero, cut-off handles destroyed; within capacity nothing is allocated.
  // `amortised` grows the capacity geometrically so that repeated growth stays O(1) per item.
  zStatus Resize(zSize count, bool amortised) noexcept;
  zStatus Reserve(zSize capacity) noexcept;
  zStatus Insert(zSize index, const void* item) noexcept; // index <= count
  zStatus Remove(zSize index) noexcept;
  void Zero() noexcept;
  // Destroys owned handles, frees owned memory; leaves empty owned storage.
  void Drop() noexcept;

private:
  bool OwnsHandles() const noexcept { return owned_ && type_->isObject; }
  void DestroyHandles(zSize from, zSize to) noexcept;
  zStatus Grow(zSize minCapacity, bool amortised) noexcept;

  zType type_;
  unsigned char* data_ = nullptr;
  zSize count_ = 0;
  zSize capacity_ = 0;
  bool owned_ = true;
};

// Byte count of `count` items, false on overflow.
bool ByteSize(zType type, zSize count, zSize* bytes) noexcept;

} // namespace zapi
