// The JSON of a job file, read into a tree that keeps each object's members in the file's order.
// Members are indexed while reading, so an object of a million members reads in linear time (the
// ordered container alone searches its members on every insert); a repeated member keeps its first
// place and takes the last value, as before. Nesting is bounded: nothing a job needs goes deeper, and
// a deeper value could exhaust the stack of whatever walks it later (printing, copying).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "JobFile.h"

namespace TlPryx {

inline constexpr size_t kMaxJsonDepth = 256;

// The tree of `text`; HostError naming `where` and, when known, the member being read.
Json ParseJobJson(std::string_view text, const std::string& where);

// A value for a message: its JSON text, cut after `limit` bytes ("...") however large or deep it is.
std::string JsonExcerpt(const Json& value, size_t limit = 80);

} // namespace TlPryx
