/*
 * Formats text for error messages: control bytes become \xNN, and excerpts are cut to a byte limit
 * without splitting a UTF-8 sequence, followed by the full length.
 */
#include "HostError.h"

namespace TlPryx {
namespace {

// Where a cut at `limit` leaves whole UTF-8 sequences.
size_t WholeCharacters(std::string_view text, size_t limit) {
  if (limit >= text.size()) return text.size();
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return limit;
}

// Appends `text` with control characters as \xNN.
void AppendPrintable(std::string& out, std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  out.reserve(out.size() + text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A line feed, 0x0a, becomes the four characters \x0a.
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xf];
    } else {
      out += c;
    }
  }
}

// What a cut at `limit` adds: the whole length.
void AppendLength(std::string& out, size_t length) {
  out += "... (";
  out += std::to_string(length);
  out += " bytes)";
}

} // namespace

std::string Quoted(std::string_view text) {
  std::string out(1, '\'');
  AppendPrintable(out, text);
  out += '\'';
  return out;
}

std::string QuotedExcerpt(std::string_view text, size_t limit) {
  if (text.size() <= limit) return Quoted(text);
  std::string out = Quoted(text.substr(0, WholeCharacters(text, limit)));
  AppendLength(out, text.size());
  return out;
}

std::string Excerpt(std::string_view text, size_t limit) {
  std::string out;
  AppendPrintable(out, text.substr(0, WholeCharacters(text, limit)));
  // The length is appended only for text actually cut.
  if (text.size() > limit) AppendLength(out, text.size());
  return out;
}

} // namespace TlPryx
