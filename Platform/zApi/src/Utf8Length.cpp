#include <zApi/zProgram.h>

namespace zApi {

std::size_t CompleteUtf8Length(std::string_view text) noexcept {
  // The lead byte of the last sequence lies at most three bytes back.
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue; // a continuation byte
    const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return needed > back ? size - back : size;
  }
  return size; // no lead byte near the end: not UTF-8 there, nothing to wait for
}

} // namespace zApi
