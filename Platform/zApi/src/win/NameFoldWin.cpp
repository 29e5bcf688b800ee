// Windows: the system's own upper case of the invariant locale, as its file systems compare names.
#include <zApi/zFileName.h>

#include <climits>
#include <windows.h>

#include "WinText.h"

namespace zApi {

std::string FoldedName(std::string_view name) {
  std::wstring wide = win::Wide(name);
  // Text that is no UTF-8: its ASCII letters alone.
  if (wide.empty() || wide.size() > INT_MAX) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  std::wstring upper(wide.size(), L'\0');
  const int n = static_cast<int>(wide.size());
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), n, upper.data(), n, nullptr, nullptr,
                    0) != n)
    upper = wide;
  return win::Utf8(upper);
}

} // namespace zApi
