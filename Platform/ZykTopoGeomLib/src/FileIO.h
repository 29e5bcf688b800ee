// Files the engine reads, each up to a limit of its own. The engine writes its files with zFile_Save,
// whole or not at all.
#pragma once
#include <filesystem>
#include <string>
#include <zApi/zDefs.h>

namespace ZykTopo {

// The path on this machine for a platform path ("C:/..." is mapped by the runtime); empty on failure.
std::string NativePath(const std::string& platformPath);
// The system's path for a native path (UTF-8 text); empty for text that names no file.
std::filesystem::path SystemFile(const std::string& nativePath);

// zERROR_NOT_FOUND, zERROR_BUFFER_SIZE (larger than `limit`) or zERROR_IO; `why` says what failed.
zStatus ReadWholeFile(const std::string& nativePath, size_t limit, std::string& contents, std::string& why);

// Base name of a path (no folder, no extension), accepting '/' and '\'.
std::string BaseName(const std::string& path);
// Extension without the dot, lower-case; empty when there is none.
std::string LowerExtension(const std::string& path);

} // namespace ZykTopo
