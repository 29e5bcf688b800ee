// UTF-8 text to and from wchar_t text (UTF-16 on Windows, UTF-32 elsewhere), for libraries whose
// wide-character calls are the only ones that hold every name on Windows: their narrow calls pass
// through the ANSI code page there.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <zApi/zDefs.h>

namespace zApi {

// Nothing for text that is not UTF-8 (or holds a zero), and for wide text that is no valid UTF-16 or
// UTF-32 (a lone surrogate), so that no name is changed on its way.
zAPI std::optional<std::wstring> WideText(std::string_view utf8);
zAPI std::optional<std::string> Utf8Text(std::wstring_view wide);

} // namespace zApi
