// Names fold by a table of our own, the same on every system: the C library's upper case depends on
// its Unicode version and takes "ı" for "I", and Windows' own calls differ between releases, where a
// volume keeps the table it was formatted with.
#include <zApi/zFileName.h>

#include <algorithm>
#include <iterator>

#include "Utf8Code.h"

namespace zApi {

namespace {

struct UpperRow {
  char16_t first;
  char16_t last;
  char16_t step;
  int delta;
};

constexpr UpperRow kUpper[] = {
#include "UpperCaseTable.inc"
};

char16_t Upper(char16_t unit) {
  const auto after = std::upper_bound(std::begin(kUpper), std::end(kUpper), unit,
                                      [](char16_t u, const UpperRow& row) { return u < row.first; });
  if (after == std::begin(kUpper)) return unit;
  const UpperRow& row = *std::prev(after);
  if (unit > row.last || (unit - row.first) % row.step != 0) return unit;
  return static_cast<char16_t>(unit + row.delta);
}

} // namespace

std::string FoldedName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    size_t length = 0;
    const char32_t c = zapi::DecodeUtf8(name, at, length);
    if (length == 0) {
      out += name[at++];
      continue;
    }
    // A letter outside the 16-bit units is two units there, each its own upper case: it stays.
    if (c > 0xFFFF) out.append(name.substr(at, length));
    else zapi::EncodeUtf8(Upper(static_cast<char16_t>(c)), out);
    at += length;
  }
  return out;
}

} // namespace zApi
