// Tl::Object: an owning handle of one reference to a platform object.
#pragma once
#include <utility>
#include <zApi/zObject.h>

namespace Tl {

class Object {
public:
  Object() = default;
  // Takes over the reference the caller holds.
  explicit Object(zObject handle) noexcept : handle_(handle) {}
  static Object Share(zObject handle) noexcept { return Object(zObject_Share(handle)); }
  Object(const Object& other) noexcept : handle_(zObject_Share(other.handle_)) {}
  Object(Object&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Object& operator=(Object other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Object() { zObject_Destroy(handle_); }

  zObject Get() const noexcept { return handle_; }
  zObject Release() noexcept { return std::exchange(handle_, nullptr); }
  void Reset(zObject handle = nullptr) noexcept { Object(handle).Swap(*this); }
  void Swap(Object& other) noexcept { std::swap(handle_, other.handle_); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  zObject* Out() noexcept { // for constructors that write a new handle
    Reset();
    return &handle_;
  }

private:
  zObject handle_ = nullptr;
};

} // namespace Tl
