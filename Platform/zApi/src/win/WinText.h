// UTF-8 texts (the platform's paths) to and from the wide texts of the Windows API.
#pragma once
#include <string>
#include <string_view>

namespace zapi::win {

// Throws std::bad_alloc only; text that is not valid UTF-8 gives an empty result, which every file
// function refuses.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// The errno value for a Windows error code, for callers that answer errno.
int ErrnoOf(unsigned long windowsError) noexcept;

} // namespace zapi::win
