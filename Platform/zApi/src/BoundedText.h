// Writing a result text into a caller's bounded buffer: whole, or refused with the buffer left empty.
#pragma once
#include <cstring>
#include <string_view>

#include <zApi/zDefs.h>

namespace zapi {

inline zStatus PutText(char* out, zSize capacity, std::string_view text) noexcept {
  if (!out || capacity == 0) return zERROR_PARAMETER;
  if (text.size() >= capacity) {
    out[0] = '\0';
    return zERROR_BUFFER_SIZE;
  }
  if (!text.empty()) std::memmove(out, text.data(), text.size()); // may come from the buffer itself
  out[text.size()] = '\0';
  return zOK;
}

// Leaves the buffer empty (when there is one) and answers `status`.
inline zStatus Refuse(char* out, zSize capacity, zStatus status) noexcept {
  if (out && capacity > 0) out[0] = '\0';
  return status;
}

} // namespace zapi
