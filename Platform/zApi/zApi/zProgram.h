// What every program of the project asks of the system before anything else (its main calls
// StartProgram first): its arguments as UTF-8 text, and on Windows a safe library search and text to
// a console written as text of any script.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <zApi/zDefs.h>

namespace zApi {

// Answers the program's arguments (argv[0] included) as UTF-8. On Windows they come from the wide
// command line, since the narrow argv is in the ANSI code page, which cannot name every file; libraries
// loaded later are looked up only in the system's folders and beside the program or the library that
// needs them, never in the current folder or along PATH; and standard output and error, where they are
// a console, are written to it as wide text (to a pipe or file they stay UTF-8 bytes). Elsewhere only
// the arguments are copied.
zAPI std::vector<std::string> StartProgram(int argc, char** argv);

// The environment variable `name` as UTF-8 text (read through the wide API on Windows, for the same
// reason as the arguments); empty when it is unset.
zAPI std::string EnvironmentText(const char* name);

// The length of `text` without an incomplete UTF-8 sequence at its end, which a writer holds back
// until the rest of its bytes come.
zAPI std::size_t CompleteUtf8Length(std::string_view text) noexcept;

} // namespace zApi
