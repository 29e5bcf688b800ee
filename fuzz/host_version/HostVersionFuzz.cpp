// The host program's version block on any bytes as a program file: every read stays within the
// bytes, and a version found comes from a block that carries the signature.
#include <cstdlib>
#include <cstring>
#include <span>

#include "HostVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto version = TlZykUtil::ReadFixedFileVersion(std::span<const uint8_t>(data, size));
  if (version) {
    const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
    bool found = false;
    for (size_t at = 0; !found && at + sizeof signature <= size; ++at)
      found = std::memcmp(data + at, signature, sizeof signature) == 0;
    if (!found) std::abort();
  }
  return 0;
}
