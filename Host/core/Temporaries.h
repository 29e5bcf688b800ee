// The hidden folders a run makes beside its output folder: "<parent>/.<name>.<kind>-<pid>-XXXXXX".
// The process id in the name lets a later run tell the temporaries of a run that was killed (SIGKILL
// cannot be caught) from those of a run still going, and remove only the former.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace TlPryx {

// Makes the folder (mode 0700), unique; HostError when it cannot be made.
std::filesystem::path MakeTemporaryFolder(const std::filesystem::path& parent, const std::filesystem::path& name,
                                          std::string_view kind);

// The process id a name of the form above carries, for the kinds tlpryx makes; nothing for any other name.
std::optional<long> TemporaryOwner(std::string_view name);

// Removes the temporary folders in `folder` whose process is gone; anything else, and what cannot be
// removed, stays. Each removal is said on `report`, with the count of files removed every second
// while it takes longer.
void RemoveDeadTemporaries(const std::filesystem::path& folder, std::ostream& report);

} // namespace TlPryx
