/*
 * Handles the archive's script.xml entry: LoadScript parses it into an XML object, StoreScript
 * serialises one and swaps it in through ReplaceEntry, and ScriptUsesSource scans the root's
 * children. Every failure throws with the caller's origin.
 */
#include "ScriptXml.h"

#include <Tl/Exception.h>
#include <zApi/zArray.h>

#include "Bounded.h"

namespace TlZykUtil {

Tl::Object LoadScript(zArchive archive, const char* origin) {
  zSize index = 0;
  // A missing entry throws here, before any data is read.
  TL_CHECK(zArchive_Find(archive, "script.xml", &index), origin);
  Tl::Object script;
  if (const zStatus loaded =
          zXml_LoadBytes(script.Out(), zArchive_FileData(archive, index), zArchive_FileSize(archive, index), nullptr);
      loaded != zOK)
    TL_THROW_TEXT(loaded, origin, std::string("script.xml: ") + zXml_LastError());
  return script;
}

void ReplaceEntry(zArchive archive, const char* name, zArray1 bytes, const char* origin) {
  // The delete comes first, so the new bytes land as the last entry; a failed add leaves the name
  // with no entry.
  TL_CHECK(zArchive_DeleteFile(archive, name), origin);
  TL_CHECK(zArchive_AddData(archive, name, zArray1_Data(bytes), zArray1_Count(bytes)), origin);
}

void StoreScript(zArchive archive, zXml script, const char* origin) {
  Tl::Object bytes;
  TL_CHECK(zXml_SaveBytes(script, bytes.Out(), nullptr), origin);
  ReplaceEntry(archive, "script.xml", bytes.Get(), origin);
}

bool ScriptUsesSource(zXml script, const std::string& source, const char* origin) {
  // Only the root's direct children are examined, not deeper descendants.
  for (zXmlItem item = zXml_FirstChild(script, Bounded::Root(script, origin)); item;
       item = zXml_NextSibling(script, item)) {
    if (!zXml_HasAttribute(script, item, "source")) continue;
    if (Bounded::Attribute(script, item, "source", 512, origin) == source) return true;
  }
  return false;
}

} // namespace TlZykUtil
