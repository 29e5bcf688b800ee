// The pattern the file lists share: the folder shown in the operation's description, the file choice
// rebuilt from the engine's name list, and the slot set up again.
#pragma once
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIo {

// Rebuilds `choice` from a zApi list of names: 0 "Not Used", then 1..n the names; the value becomes 0.
void FillFileChoice(Tl::Params::Enum<unsigned int>& choice, zArrayList names);

// Takes over the slot's name list after a set-up: the choice becomes 0, and its options the names when
// the engine has a list (else they stay).
void TakeFileNames(ZYKElementInputFiles* files, Tl::Params::Enum<unsigned int>& choice);

// Steps 1 to 4 of a list's get-attributes for `slot`: folder text, set-up (a failure throws with
// `origin`), names. Answers the slot, or null when the element has none.
ZYKElementInputFiles* ReadFileList(ZykElement* element, int slot, Tl::Params::ParamsBase& operation,
                                   Tl::Params::Enum<unsigned int>& choice, const char* origin);

// Makes file `index` current; false without a slot, for an index the engine refuses or for a file that
// no longer exists.
bool MakeCurrent(ZYKElementInputFiles* files, int index);

// The Delete of a list: file `index` of `slot` made current and deleted, the choice back to 0 once the
// delete was tried, the slot set up again and its names taken over. False when a step failed; the steps
// after it are skipped.
bool DeleteFile(ZykElement* element, int slot, int index, Tl::Params::Enum<unsigned int>& choice);

} // namespace TgIo
