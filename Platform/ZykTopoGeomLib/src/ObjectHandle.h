// Ownership of one reference to a platform object.
#pragma once
#include <memory>
#include <zApi/zObject.h>

namespace ZykTopo {

struct ObjectDeleter {
  void operator()(zObjectStruct* obj) const noexcept { zObject_Destroy(obj); }
};
using ObjectHandle = std::unique_ptr<zObjectStruct, ObjectDeleter>;

} // namespace ZykTopo
