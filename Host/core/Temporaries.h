// The hidden folders a run makes beside its output folder: "<parent>/.<name>.<kind>-<pid>-XXXXXX".
// The run holds each of them (zApi's HeldLock) from the moment it appears under its name until it is
// published or removed, so that a later run tells the temporaries of a run that was killed (SIGKILL
// cannot be caught) from those of a run still going, also one in another PID namespace or on another
// machine, and removes only the former. One that bears no lock (an earlier release took none) is kept
// until it is a day old, whatever process id its name carries: in a container or on another host that
// id names nobody here.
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

// Makes the folder (mode 0700), unique, held before it appears under its name; HostError when it cannot
// be made.
TemporaryFolder MakeTemporaryFolder(const std::filesystem::path& parent, const std::filesystem::path& name,
                                    std::string_view kind);

// The process id a name of the form above carries, for the kinds tlpryx makes; nothing for any other name.
std::optional<long> TemporaryOwner(std::string_view name);

// Removes the temporary folders in `folder` whose runs are gone (zApi::JudgeLeftover), through
// descriptors and only this user's; anything else, and what cannot be removed, stays. Each removal, and
// each folder kept without a lock, is said on `report` with what the judgement rests on, and the count
// of entries removed every second while a removal takes longer.
void RemoveDeadTemporaries(const std::filesystem::path& folder, std::ostream& report);

} // namespace TlPryx
