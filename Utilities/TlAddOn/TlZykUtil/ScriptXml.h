// The archive's "script.xml": loading it from its entry, storing it back, asking who uses a data entry.
#pragma once
#include <Tl/Object.h>
#include <string>
#include <zApi/zXml.h>
#include <zOrvex/zArchive.h>

namespace TlZykUtil {

Tl::Object LoadScript(zArchive archive, const char* origin);
// Replaces the "script.xml" entry with the serialised document.
void StoreScript(zArchive archive, zXml script, const char* origin);
// Whether an element of the script names `source` as its source attribute.
bool ScriptUsesSource(zXml script, const std::string& source, const char* origin);
// Deletes the entry `name` and adds `bytes` (a zArray1 of z8u) under that name as the last entry.
void ReplaceEntry(zArchive archive, const char* name, zArray1 bytes, const char* origin);

} // namespace TlZykUtil
