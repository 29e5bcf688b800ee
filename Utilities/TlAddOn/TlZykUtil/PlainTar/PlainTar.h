// The injector's own archive program: unpacks a plain (uncompressed) tar file of regular files and
// folders, and nothing else, within a total size limit.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace PlainTar {

// 4 GiB of member data unless the environment says otherwise.
inline constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{4} << 30;
inline constexpr const char* kMaxBytesVariable = "ZYK_TAR_MAX_BYTES";

// The limit from the environment's value (null: unset); nothing for a value that is no byte count.
std::optional<std::uint64_t> MaxBytes(const char* value);

// A member name as it will be written: "./" steps, repeated and trailing '/' dropped. Nothing for an
// absolute name (also "\..." or a drive, "C:...") or one with a ".." step (also between '\'), which
// would leave the folder on Windows; "" for the folder itself.
std::optional<std::string> SafeMemberName(const std::string& name);

struct Options {
  std::string archive;   // -f
  std::string directory; // -C; empty: the current folder
  bool list = false;     // -v: each member's name on the listing stream
};
// The options of "--force-local -C <folder> -xvf <file>" and its spellings (-x -v -f <file>,
// --directory=<folder>...); an error text for anything else.
struct ParsedOptions {
  Options options;
  std::string error;
};
ParsedOptions ParseArguments(const std::vector<std::string>& args);

// Unpacks the opened archive into the current folder. "" on success, else what went wrong and, for
// a refused member, its name. Members already written stay; the caller owns the folder.
std::string ExtractInto(int archiveFd, std::uint64_t maxBytes, std::ostream* listing);

} // namespace PlainTar
