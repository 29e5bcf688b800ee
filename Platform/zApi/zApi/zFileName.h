// Names that Windows cannot hold as a plain file: its device names ("NUL", "com1.txt", "Con "), names
// ending in a dot or a space (the system drops them, so the name opens another file), and the
// characters it forbids (':' also opens an alternate data stream of a file). Checked on every system,
// as packages made anywhere are installed on Windows too.
#pragma once
#include <string>
#include <string_view>

#include <zApi/zDefs.h>

namespace zApi {

// Whether `name` (one name, no separator) is one of the device names every Windows folder has, also
// with an extension or trailing spaces.
zAPI bool IsReservedDeviceName(std::string_view name) noexcept;

// Why Windows cannot hold the name `name` (one name, no separator) as a plain file; null when it can.
// "." and ".." are steps, not names: null for them.
zAPI const char* FileNameProblem(std::string_view name) noexcept;

// The first problem of the names of `path`, whose names '/' and '\' separate; null when there is none.
zAPI const char* PathNameProblem(std::string_view path) noexcept;

// `name` as Windows' file systems compare names: each UTF-16 unit in its upper case where the two are
// a case pair one for one ("a"/"A", "σ"/"Σ"), from one table on every system, so that two names fold
// alike exactly where Windows takes them for one file. "ı", "ſ", "ς", "µ", "ǅ" and the Kelvin sign stay
// themselves, "ß" has no upper case, and letters past the 16-bit units fold to nothing else. Bytes that
// are no UTF-8 stay as they are.
zAPI std::string FoldedName(std::string_view name);

} // namespace zApi
