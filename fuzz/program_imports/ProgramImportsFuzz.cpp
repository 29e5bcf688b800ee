// The import table reader on any bytes as a program or library: every read stays within the bytes, and
// each name it gives lies in them, whole, with no zero inside, within the bounds it promises.
#include <cstdlib>
#include <string_view>

#include "ProgramImports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto names = TlZykUtil::ReadImportedNames(std::span<const uint8_t>(data, size));
  if (names.size() > TlZykUtil::kMaxImportedNames) std::abort();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : names) {
    if (name.empty() || name.size() > TlZykUtil::kMaxImportedNameLength) std::abort();
    if (name.find('\0') != std::string::npos) std::abort();
    if (bytes.find(std::string(name) + '\0') == std::string_view::npos) std::abort();
  }
  return 0;
}
