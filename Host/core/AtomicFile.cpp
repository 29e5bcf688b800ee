#include "AtomicFile.h"

#include <cstring>
#include <string>
#include <zApi/zWholeFile.h>

#include "HostError.h"

namespace TlPryx {

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  zApi::WholeFile file;
  const auto reason = [&] { return std::string(std::strerror(file.Error())); };
  if (file.Open(path.string()) != zOK)
    throw HostError("cannot create a file beside " + Quoted(path.string()) + ": " + reason());
  if (file.Write(bytes.data(), bytes.size()) != zOK || file.Commit() != zOK)
    throw HostError("cannot write " + Quoted(path.string()) + ": " + reason());
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view text) {
  WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace TlPryx
