// Files written whole or not at all, through zApi's whole-file writer (a hidden temporary file beside
// the target, published by rename once written and synced; removed on failure and on SIGINT/SIGTERM).
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace TlPryx {

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

} // namespace TlPryx
