// The libraries a Windows program or library loads: the names in its import table and in its table of
// delay-loaded imports (loaded at the first call into them, as much the program's as the others).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace TlZykUtil {

// The library names of the import table of the PE file `bytes` (a program or a library, 32 or 64 bit),
// in table order, as written there, then those of its delay-load table. Every read is checked against
// the size: a file that is no PE file, or has neither table, gives none; the walk of each table stops at
// the first entry or name that does not lie whole in a section of the file, so that a damaged table
// gives the names before the damage. At most kMaxImportedNames names in all, each of 1 to
// kMaxImportedNameLength characters. The sections are put in order once, so that a file of many
// sections costs a search per read, not a walk of them all.
std::vector<std::string> ReadImportedNames(std::span<const uint8_t> bytes);

inline constexpr size_t kMaxImportedNames = 4096;
inline constexpr size_t kMaxImportedNameLength = 255;

} // namespace TlZykUtil
