// The pattern the file lists share: the folder shown in the operation's description, the file choice
// rebuilt from the engine's name list, and the slot set up again.
#pragma once
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIo {

// Rebuilds `choice` from a zApi list of names: 0 "Not Used", then 1..n the names; the value becomes 0.
void FillFileChoice(Tl::Params::Enum<unsigned int>& choice, zArrayList names);

// Steps 1 to 4 of a list's get-attributes for `slot`: folder text, set-up (a failure throws with
// `origin`), names. Answers the slot, or null when the element has none.
ZYKElementInputFiles* ReadFileList(ZykElement* element, int slot, Tl::Params::ParamsBase& operation,
                                   Tl::Params::Enum<unsigned int>& choice, const char* origin);

} // namespace TgIo
