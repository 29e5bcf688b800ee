// Little-endian numbers of a Windows program file read from its bytes; the caller checks the bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace TlZykUtil {

inline uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
inline uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(U16(b, at)) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

} // namespace TlZykUtil
