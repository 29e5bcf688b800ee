// What the judgement of leftovers (Leftover.cpp) asks of each system.
#pragma once
#include <string>

namespace zApi {

// Renames the folder `from` to `to` in one step unless `to` exists: 0, else an errno value (EEXIST
// when `to` exists, ENOENT when `from` is gone).
int RenameFolderNoReplace(const std::string& from, const std::string& to) noexcept;

} // namespace zApi
