// The tools' one lookup in the text catalogue: the "nd" domain, plain or with a context. Never null:
// the translation when the catalogue has a non-empty one, else the text itself (a null text answers
// ""), as an empty catalogue entry means "not translated".
#pragma once
#include <Tl/TlGetText.h>

namespace Nd::Tools {

inline constexpr const char* kTextDomain = "nd";

inline const char* NdText(const char* msgid) {
  if (msgid == nullptr) return "";
  const char* text = Tl::TlGetText::DGetText(kTextDomain, msgid);
  return text != nullptr && *text != '\0' ? text : msgid;
}

inline const char* NdText(const char* context, const char* msgid) {
  if (msgid == nullptr) return "";
  const char* text = Tl::TlGetText::DPGetText(kTextDomain, context, msgid);
  return text != nullptr && *text != '\0' ? text : msgid;
}

} // namespace Nd::Tools
