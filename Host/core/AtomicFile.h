// Files written whole or not at all: the bytes go to a temporary file beside the target, which is
// renamed over the target only when every write and the close succeeded.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace TlPryx {

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

} // namespace TlPryx
