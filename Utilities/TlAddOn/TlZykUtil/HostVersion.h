// The file version of the host program in a host folder, from the fixed file information of the
// version resource inside the program file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace TlZykUtil {

// The four file version numbers (major, minor, build, revision) of the first well-formed version
// resource in `bytes`; nothing when the file holds none. Every read is checked against the size.
std::optional<std::array<uint16_t, 4>> ReadFixedFileVersion(std::span<const uint8_t> bytes);

// The version of "<folder>/bin/win64/TlPryx.exe" as "a.b.c.d"; throws -999 when it has none.
std::string TlZykUtils_GetHostVersion(const std::string& folder);

} // namespace TlZykUtil
