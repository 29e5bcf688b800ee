/*
 * Converts between UTF-8 and wide text, refusing invalid sequences, embedded NULs and lone
 * surrogates. Where wchar_t has two bytes, code points above U+FFFF are made from or into
 * surrogate pairs; otherwise each wchar_t holds one code point. Each direction returns nullopt at
 * the first bad unit.
 */
#include <zApi/zWideText.h>

#include "Utf8Code.h"

namespace zApi {

namespace {

constexpr bool kUtf16 = sizeof(wchar_t) == 2;

} // namespace

std::optional<std::wstring> WideText(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 0;
    const char32_t c = zapi::DecodeUtf8(utf8, at, length);
    if (length == 0 || c == 0) return std::nullopt;
    if (kUtf16 && c > 0xFFFF) {
      // U+1F600 leaves 0xF600 after subtracting 0x10000, giving 0xD83D from its top ten bits and
      // 0xDE00 from its low ten.
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    at += length;
  }
  return out;
}

std::optional<std::string> Utf8Text(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t at = 0; at < wide.size(); ++at) {
    char32_t c = static_cast<char32_t>(wide[at]);
    // A high surrogate is joined only with a low one right after it; unpaired, it reaches the
    // check below and the text is refused.
    if (kUtf16 && c >= 0xD800 && c <= 0xDBFF && at + 1 < wide.size()) {
      const auto low = static_cast<char32_t>(wide[at + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++at;
      }
    }
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    zapi::EncodeUtf8(c, out);
  }
  return out;
}

} // namespace zApi
