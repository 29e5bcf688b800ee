/*
 * Wraps base-library calls that write into caller-sized buffers, so that each answers a
 * std::string or an item and any failing status becomes a Tl::Exception with the caller's origin.
 * Most reads go through Filled, which allocates `capacity` bytes, runs the call and copies the
 * text up to its first zero. Step adapts the zPath functions, which share one signature, to
 * Filled. XML lookups come in two kinds: a required child, whose absence throws "Missing element
 * <name>", and an optional one, whose absence answers null.
 */
#include "Bounded.h"

#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <cstdarg>
#include <vector>
#include <zApi/zArray.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>

namespace TlZykUtil::Bounded {

namespace {

// Runs `fill` (a zApi call writing into a buffer of `capacity`) and answers what it wrote; a failing
// status, a value that does not fit included, throws with the caller's origin.
template <class Fill>
std::string Filled(size_t capacity, const char* origin, Fill fill) {
  // A zero capacity still allocates one byte so that out.data() is valid and zero-terminated, but
  // the call itself is still told the capacity the caller gave.
  std::vector<char> out(capacity ? capacity : 1, '\0');
  TL_CHECK(fill(out.data()), origin);
  // The text is copied only up to the first zero, so anything the call wrote after an embedded
  // zero is dropped.
  return out.data();
}

using PathStep = zStatus (*)(const char*, char*, zSize);

std::string Step(PathStep step, const std::string& path, size_t capacity, const char* origin) {
  return Filled(capacity, origin, [&](char* out) { return step(path.c_str(), out, capacity); });
}

} // namespace

std::string Copy(std::string_view value, size_t capacity, const char* origin) {
  // A value must leave room for the terminating zero and must not hold a zero byte. Example with
  // capacity 32: 31 characters pass, and 32 throw "Value longer than 31 characters".
  if (value.size() >= capacity || value.find('\0') != std::string_view::npos)
    TL_THROW_TEXT(zERROR_BUFFER_SIZE, origin,
                  "Value longer than " + std::to_string(capacity ? capacity - 1 : 0) + " characters");
  return std::string(value);
}

std::string Printf(size_t capacity, const char* origin, const char* format, ...) {
  // Formatted in place rather than through Filled: the argument list must end before a throw.
  std::vector<char> out(capacity ? capacity : 1, '\0');
  va_list args;
  va_start(args, format);
  // The call is given the caller's capacity, not out.size(); va_end runs before the status is
  // checked.
  const zStatus status = zStrVPrintf(out.data(), capacity, format, args);
  va_end(args);
  TL_CHECK(status, origin);
  return out.data();
}

std::string Combine(const std::string& dir, const std::string& name, size_t capacity, const char* origin) {
  return Filled(capacity, origin, [&](char* out) { return zPath_Combine(dir.c_str(), name.c_str(), out, capacity); });
}

// Directory, FileName, Extension and StripExtension differ only in the zPath function they hand to
// Step; each result is bounded by `capacity`.
std::string Directory(const std::string& path, size_t capacity, const char* origin) {
  return Step(zPath_Directory, path, capacity, origin);
}
std::string FileName(const std::string& path, size_t capacity, const char* origin) {
  return Step(zPath_FileName, path, capacity, origin);
}
std::string Extension(const std::string& path, size_t capacity, const char* origin) {
  return Step(zPath_Extension, path, capacity, origin);
}
std::string StripExtension(const std::string& path, size_t capacity, const char* origin) {
  return Step(zPath_StripExtension, path, capacity, origin);
}

std::string Application(size_t capacity, const char* origin) {
  return Filled(capacity, origin, [&](char* out) { return zDirectory_Application(out, capacity); });
}

// The names come back in a zArrayList of zString. Each slot is read as a zString and its text is
// copied, so the vector owns its strings.
std::vector<std::string> ListFiles(const std::string& folder, const char* origin) {
  Tl::Object names;
  TL_CHECK(zArrayList_Construct(names.Out(), zString_Type(), 0, nullptr), origin);
  TL_CHECK(zDirectory_ListFiles(folder.c_str(), "*", names.Get()), origin);
  std::vector<std::string> list;
  for (zSize i = 0; i < zArrayList_Count(names.Get()); ++i)
    list.emplace_back(zString_Text(*static_cast<zString*>(zArrayList_At(names.Get(), i))));
  return list;
}

zXmlItem Root(zXml xml, const char* origin) {
  zXmlItem root = nullptr;
  TL_CHECK(zXml_FindRoot(xml, &root), origin);
  return root;
}

zXmlItem Child(zXml xml, zXmlItem parent, const char* name, const char* origin) {
  zXmlItem child = nullptr;
  // Only zERROR_NOT_FOUND gets the "Missing element" text; every other failing status throws
  // through TL_CHECK.
  const zStatus status = zXml_FindChild(xml, parent, name, &child);
  if (status == zERROR_NOT_FOUND) TL_THROW_TEXT(status, origin, std::string("Missing element ") + name);
  TL_CHECK(status, origin);
  return child;
}

zXmlItem OptionalChild(zXml xml, zXmlItem parent, const char* name, const char* origin) {
  zXmlItem child = nullptr;
  const zStatus status = zXml_FindChild(xml, parent, name, &child);
  // Here absence is not an error, but any other failing status still throws.
  if (status == zERROR_NOT_FOUND) return nullptr;
  TL_CHECK(status, origin);
  return child;
}

std::string Text(zXml xml, zXmlItem item, size_t capacity, const char* origin) {
  return Filled(capacity, origin, [&](char* out) { return zXml_ItemText(xml, item, out, capacity); });
}

// An attribute value that does not fit in `capacity` throws like any other failing status; it is
// never cut.
std::string Attribute(zXml xml, zXmlItem item, const char* name, size_t capacity, const char* origin) {
  return Filled(capacity, origin, [&](char* out) { return zXml_Attribute(xml, item, name, out, capacity); });
}

} // namespace TlZykUtil::Bounded
