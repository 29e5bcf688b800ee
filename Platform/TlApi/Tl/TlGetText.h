// Text catalogue. Lookups answer the translation when the catalogue has one, else the key itself.
#pragma once
#include <string>
#include <zApi/zDefs.h>

namespace Tl::TlGetText {

zAPI const char* DGetText(const char* domain, const char* msgid);
zAPI const char* DPGetText(const char* domain, const char* context, const char* msgid);

// Catalogue filling, for the host (and tests): a null context is the plain domain.
zAPI void AddTranslation(const char* domain, const char* context, const char* msgid, const char* text);
zAPI void ClearTranslations();

} // namespace Tl::TlGetText
