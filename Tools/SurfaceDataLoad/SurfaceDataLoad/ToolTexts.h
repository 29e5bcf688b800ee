// Catalogue texts of the tool's domain "nd".
#pragma once
#include <string>
#include <Tl/TlGetText.h>

namespace Nd::Tools::detail {

inline std::string NdText(const char* msgid) {
  const char* text = Tl::TlGetText::DGetText("nd", msgid);
  return text ? text : msgid;
}

inline std::string NdText(const char* context, const char* msgid) {
  const char* text = Tl::TlGetText::DPGetText("nd", context, msgid);
  return text ? text : msgid;
}

} // namespace Nd::Tools::detail
