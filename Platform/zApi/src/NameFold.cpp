// POSIX: the C library's wide upper case in the C.UTF-8 locale, which follows Unicode's simple mapping
// as Windows does; where that locale is missing, ASCII letters only.
#include <zApi/zFileName.h>

#include <locale.h>
#include <wctype.h>

namespace zApi {

namespace {

class Utf8Locale {
public:
  Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
  ~Utf8Locale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

  char32_t Upper(char32_t c) const {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    if (locale_ == static_cast<locale_t>(0)) return c;
    const auto upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale_));
    // Windows folds within the 16-bit units: a letter outside them, or one mapped out of them, stays.
    return upper <= 0xFFFF ? upper : c;
  }

private:
  locale_t locale_;
};

// The code point of the UTF-8 sequence at `at`, and its length; length 0 for no valid sequence.
char32_t Decode(std::string_view text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  length = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  size_t count = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (count == 0 || at + count > text.size()) return 0;
  char32_t c = lead & (0xFF >> (count + 1));
  for (size_t i = 1; i < count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[count] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  length = count;
  return c;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace

std::string FoldedName(std::string_view name) {
  static const Utf8Locale locale;
  std::string out;
  out.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    size_t length = 0;
    const char32_t c = Decode(name, at, length);
    if (length == 0) {
      out += name[at++];
      continue;
    }
    if (c > 0xFFFF) {
      out.append(name.substr(at, length));
    } else {
      Encode(locale.Upper(c), out);
    }
    at += length;
  }
  return out;
}

} // namespace zApi
