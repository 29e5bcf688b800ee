// Where a path below a folder really leads, decided by the system: links followed as the system follows
// them, and the name the file system keeps for what exists (on Windows its letter case and long names,
// so that every spelling of one file gives one answer).
#pragma once
#include <string>

#include <zApi/zDefs.h>

namespace zApi {

// The real path of `base`/`relative` (its names separated by '/', on Windows by '\' too), which need
// not exist yet, when it lies strictly inside the real path of `base`: zOK and `real` set, else
// zERROR_PARAMETER (outside, a ".." step, a link that leads out or nowhere) or zERROR_NOT_FOUND (no
// `base`). POSIX systems follow a link on the way that stays inside; Windows refuses every reparse point
// on the way (symbolic links, junctions), and a name the system would alter.
zAPI zStatus PathInside(const std::string& base, const std::string& relative, std::string& real) noexcept;

} // namespace zApi
