// Creates the algorithm's working arrays and lists on demand, and re-creates them only when the wanted
// size changes, so that the per-frame path allocates nothing.
#pragma once
#include <cstdint>
#include <Tl/Object.h>
#include <zApi/zObject.h>

namespace Nd::Tools {

class ObjectFactory {
public:
  // All bits set: a missing dimension, refused by SetDimension; as an override of Check, "the
  // factory's own dimension".
  static constexpr uint64_t kMissing = ~uint64_t{0};

  // Throws Tl::Exception(0) and keeps the previous dimensions when either is missing.
  void SetDimension(uint64_t columnCount, uint64_t rowCount);
  uint64_t Columns() const noexcept { return columns; }
  uint64_t Rows() const noexcept { return rows; }

  // Makes `handle` hold a container of `container` kind (zKIND_ARRAY1: `columns` items; zKIND_ARRAY2:
  // `rows` x `columns`; zKIND_ARRAYLIST: any size, capacity `columns` when created) of `itemType`
  // items. An object of that kind, item type and size is kept as it is; anything else is destroyed
  // (with `destroyItems`, the objects its item slots own are released first, in parallel) and a new
  // zero-filled one is made. Answers true when the object was created anew. Another container kind
  // throws -996 and leaves the handle alone.
  bool Check(Tl::Object& handle, zObjectKind container, zType itemType, uint64_t columnOverride = kMissing,
             uint64_t rowOverride = kMissing, bool destroyItems = false) const;

private:
  uint64_t columns = 0; // dimension 0: X bins
  uint64_t rows = 0;    // dimension 1: rows of the surface buffer
};

} // namespace Nd::Tools
