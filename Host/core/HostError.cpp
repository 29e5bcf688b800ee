#include "HostError.h"

namespace TlPryx {
namespace {

// Where a cut at `limit` leaves whole UTF-8 sequences.
size_t WholeCharacters(std::string_view text, size_t limit) {
  if (limit >= text.size()) return text.size();
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return limit;
}

std::string Printable(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace

std::string Quoted(std::string_view text) { return "'" + Printable(text) + "'"; }

std::string QuotedExcerpt(std::string_view text, size_t limit) {
  if (text.size() <= limit) return Quoted(text);
  return Quoted(text.substr(0, WholeCharacters(text, limit))) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string Excerpt(std::string_view text, size_t limit) {
  if (text.size() <= limit) return Printable(text);
  return Printable(text.substr(0, WholeCharacters(text, limit))) + "... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace TlPryx
