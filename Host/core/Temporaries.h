// The hidden folders a run makes beside its output folder: "<parent>/.<name>.<kind>-<pid>-XXXXXX".
// The run holds each of them (zApi's HeldLock) while it uses it, so that a later run tells the
// temporaries of a run that was killed (SIGKILL cannot be caught) from those of a run still going,
// also one in another PID namespace or on another machine, and removes only the former. One that
// nobody holds but whose process still runs here (an earlier release took no lock) is kept for a day.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <zApi/zLock.h>

namespace TlPryx {

struct TemporaryFolder {
  std::filesystem::path path;
  zApi::HeldLock hold; // while it is held, no other run removes the folder
};

// Makes the folder (mode 0700), unique, and holds it; HostError when it cannot be made.
TemporaryFolder MakeTemporaryFolder(const std::filesystem::path& parent, const std::filesystem::path& name,
                                    std::string_view kind);

// The process id a name of the form above carries, for the kinds tlpryx makes; nothing for any other name.
std::optional<long> TemporaryOwner(std::string_view name);

// Removes the temporary folders in `folder` whose runs are gone (zApi::JudgeLeftover); anything else,
// and what cannot be removed, stays. Each removal, and each folder kept for its process, is said on
// `report`, with the count of files removed every
// second while it takes longer.
void RemoveDeadTemporaries(const std::filesystem::path& folder, std::ostream& report);

} // namespace TlPryx
