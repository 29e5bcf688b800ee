// The libraries a Windows program or library loads when it starts: the names in its import table.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace TlZykUtil {

// The library names of the import table of the PE file `bytes` (a program or a library, 32 or 64 bit),
// in table order, as written there. Every read is checked against the size: a file that is no PE file,
// or has no import table, gives none; the walk stops at the first entry or name that does not lie
// whole in a section of the file, so that a damaged table gives the names before the damage. At most
// kMaxImportedNames names, each of 1 to kMaxImportedNameLength characters.
std::vector<std::string> ReadImportedNames(std::span<const uint8_t> bytes);

inline constexpr size_t kMaxImportedNames = 4096;
inline constexpr size_t kMaxImportedNameLength = 255;

} // namespace TlZykUtil
