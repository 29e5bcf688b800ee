// The host's own failures: a bad job, a missing file, a library that is not a tool library. Each
// message says what was tried and why it failed; tlpryx prints it and exits with 1.
#pragma once
#include <stdexcept>
#include <string>

namespace TlPryx {

class HostError : public std::runtime_error {
public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

// Quotes a name for a message: 'name'.
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

} // namespace TlPryx
