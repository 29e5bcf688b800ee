// Windows only: UTF-8 texts (the system's paths and arguments) to and from the wide texts of the
// Windows API, and command lines built so that programs split them back into the same arguments.
#pragma once
#include <string>
#include <string_view>

#include <zApi/zDefs.h>

namespace zApi::win {

// Throws std::bad_alloc only; text that is not valid UTF-8 gives an empty result, which every file
// function refuses.
zAPI std::wstring Wide(std::string_view utf8);
zAPI std::string Utf8(std::wstring_view wide);
// A path for the file functions, as Wide, in the "\\?\" form when it is absolute and too long for
// the functions that stop near 260 characters.
zAPI std::wstring WidePath(std::string_view utf8);
// From this length on (CreateDirectoryW's limit) an absolute path takes the "\\?\" form.
constexpr std::size_t kLongPathFrom = 248;
// The path for the calls that keep to 260 characters (MAX_PATH) whatever the system's settings and in
// any form, such as CreateProcessW's program and working folder: the path itself when it is shorter,
// else the short (8.3) name of the existing file or folder where the volume keeps one that is; empty
// when neither is.
zAPI std::wstring WithinMaxPath(std::string_view utf8);
// The errno value for a Windows error code, for callers that answer errno.
zAPI int ErrnoOf(unsigned long windowsError) noexcept;
// The system's own words for a Windows error code, with the code: "<text> (error <code>)"; the code
// alone where the system has no text for it. For messages that must tell one refusal from another.
zAPI std::string ErrorText(unsigned long windowsError);
// Appends `arg` to `line` (a space first unless `line` is empty), quoted as CommandLineToArgvW and
// the C runtime read it back: backslashes doubled where a quote follows them.
zAPI void AppendArgument(std::wstring& line, const std::wstring& arg);

} // namespace zApi::win
