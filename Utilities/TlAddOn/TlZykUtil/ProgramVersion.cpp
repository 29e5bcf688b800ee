/*
 * Reads the whole file at a native path and parses its fixed version information from the bytes; a
 * failed load gives nothing.
 */
#include "ProgramVersion.h"

#include <Tl/Object.h>
#include <zApi/zArray.h>
#include <zApi/zFile.h>

#include "HostVersion.h"

namespace TlZykUtil {

std::optional<std::array<uint16_t, 4>> ProgramFileVersion(const std::string& nativePath) {
  Tl::Object bytes;
  if (zFile_Load(nativePath.c_str(), bytes.Out(), nullptr) != zOK) return std::nullopt;
  const auto* data = static_cast<const uint8_t*>(zArray1_Data(bytes.Get()));
  // A null data pointer is paired with a count of zero, so ReadFixedFileVersion gets an empty
  // span.
  return ReadFixedFileVersion({data, data ? zArray1_Count(bytes.Get()) : 0});
}

} // namespace TlZykUtil
