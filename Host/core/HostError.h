// The host's own failures: a bad job, a missing file, a library that is not a tool library. Each
// message says what was tried and why it failed; tlpryx prints it and exits with 1.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace TlPryx {

class HostError : public std::runtime_error {
public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

// Quotes a name for a message: 'name'. Control characters are shown as \xNN: a NUL would end the
// message where it is printed, a line break would split it.
std::string Quoted(std::string_view text);
// The same for a name taken from outside input, cut to `limit` bytes with its length given.
std::string QuotedExcerpt(std::string_view text, size_t limit = 80);
// A reason from elsewhere (a tool's refusal, which may echo the value) shown the same way, unquoted.
std::string Excerpt(std::string_view text, size_t limit);

} // namespace TlPryx
