// The file version of a program file (a native path): on Windows from its version resource through
// the system's version functions, elsewhere by reading the resource's fixed file information from the
// file's bytes (ReadFixedFileVersion). Nothing when the file cannot be read or holds no version.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace TlZykUtil {

std::optional<std::array<uint16_t, 4>> ProgramFileVersion(const std::string& nativePath);

} // namespace TlZykUtil
