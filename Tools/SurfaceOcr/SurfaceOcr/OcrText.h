// Catalogue texts of the tool's domain.
#pragma once
#include <string>
#include <Tl/TlGetText.h>

namespace Nd::Tools::ocr {

// A text of the domain; a lookup that comes back empty keeps the text itself.
inline std::string NdText(const char* msgid) {
  const char* text = Tl::TlGetText::DGetText("nd", msgid);
  return text && *text ? std::string(text) : std::string(msgid);
}

// A parameter label; one that comes back empty is replaced by the key.
inline std::string NdLabel(const char* label, const char* key) {
  const char* text = Tl::TlGetText::DGetText("nd", label);
  return text && *text ? std::string(text) : std::string(key);
}

inline std::string NdContextText(const char* context, const char* msgid) {
  const char* text = Tl::TlGetText::DPGetText("nd", context, msgid);
  return text && *text ? std::string(text) : std::string(msgid);
}

} // namespace Nd::Tools::ocr
