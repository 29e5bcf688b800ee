// Fixtures of the profile sort tests: raw profile messages and file helpers.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zDefs.h>

namespace ProfileSortTesting {

struct MessageSpec {
  uint64_t time = 0;
  int64_t encoder = 0;
  zPoint3d64f offset{};
  zPoint3d64f scale{0.01, 0.0, 0.001};
  std::vector<zPoint16s> points;
  std::vector<uint8_t> intensities; // empty: a message without intensities
};

// A raw profile message holding exactly the values of `spec`.
Tl::Object MakeProfileMessage(const MessageSpec& spec);

// The names of the regular files below `folder` (recursively), relative to it, sorted.
std::vector<std::string> ListFiles(const std::filesystem::path& folder);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
// Lower-case hex digits, two per byte, no separators.
std::string Hex(const std::vector<uint8_t>& bytes);

} // namespace ProfileSortTesting
