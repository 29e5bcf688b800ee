// What finishes a reading: the text without trailing line feeds, its comparison with the expected
// text, and the graphic label that shows it.
#pragma once
#include <string>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include <zApi/zDefs.h>

namespace Nd::Tools {

// Removes line feeds at the end of `text` (a null text stays null).
void TrimTrailingLineFeeds(char* text);
// Equal once every space and line feed is removed from both; other white space counts as text.
bool MatchesIgnoringBlanks(const std::string& text, const std::string& expected);
// A graphic with one label at `position` showing `text`, or "[NULL]" for a null or empty text.
Tl::Object ConstructGraphic(const char* text, const zPoint3d64f& position, zAlloc alloc);

} // namespace Nd::Tools
