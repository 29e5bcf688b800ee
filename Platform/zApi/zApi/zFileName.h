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

// `name` as Windows compares names: each letter in its upper case (the simple mapping, one UTF-16 unit
// for another, as its file systems fold names), so that two names of one file there fold alike on every
// system. Bytes that are no UTF-8 stay as they are.
zAPI std::string FoldedName(std::string_view name);

} // namespace zApi
