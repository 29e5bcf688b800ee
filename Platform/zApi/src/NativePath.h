// Platform paths to paths of this machine, shared by the path, folder and file functions.
#pragma once
#include <new>
#include <string>
#include <string_view>

#include <zApi/zDefs.h>

namespace zapi {

inline bool IsSeparator(char c) noexcept { return c == '/' || c == '\\'; }

// Length of a drive prefix ("C:" followed by a separator or the end), 0 when there is none.
std::size_t DrivePrefixLength(std::string_view path) noexcept;

// The folder below which drive letters are mapped.
zStatus DriveRoot(std::string& root);

// `path` as a path of this machine: drive-letter paths mapped, '\' turned into '/'.
zStatus NativePath(const char* path, std::string& out);

// The process's current folder as a path of this machine ("C:/work" with '/' on Windows).
zStatus CurrentFolder(std::string& out);

// Runs `body`, turning an escaping exception into a status: C callers must never see one.
template <class F>
zStatus Guard(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  } catch (...) {
    return zFAIL;
  }
}

} // namespace zapi
