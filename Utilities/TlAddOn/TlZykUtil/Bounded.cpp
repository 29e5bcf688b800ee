#include "Bounded.h"

#include <Tl/Exception.h>
#include <cstdarg>
#include <vector>
#include <zApi/zPath.h>
#include <zApi/zString.h>

namespace TlZykUtil::Bounded {

namespace {

using PathStep = zStatus (*)(const char*, char*, zSize);

std::string Step(PathStep step, const std::string& path, size_t capacity, const char* origin) {
  std::vector<char> out(capacity ? capacity : 1, '\0');
  TL_CHECK(step(path.c_str(), out.data(), capacity), origin);
  return out.data();
}

} // namespace

std::string Copy(std::string_view value, size_t capacity, const char* origin) {
  if (value.size() >= capacity || value.find('\0') != std::string_view::npos)
    TL_THROW_TEXT(zERROR_BUFFER_SIZE, origin,
                  "Value longer than " + std::to_string(capacity ? capacity - 1 : 0) + " characters");
  return std::string(value);
}

std::string Printf(size_t capacity, const char* origin, const char* format, ...) {
  std::vector<char> out(capacity ? capacity : 1, '\0');
  va_list args;
  va_start(args, format);
  const zStatus status = zStrVPrintf(out.data(), capacity, format, args);
  va_end(args);
  TL_CHECK(status, origin);
  return out.data();
}

std::string Combine(const std::string& dir, const std::string& name, size_t capacity, const char* origin) {
  std::vector<char> out(capacity ? capacity : 1, '\0');
  TL_CHECK(zPath_Combine(dir.c_str(), name.c_str(), out.data(), capacity), origin);
  return out.data();
}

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
  std::vector<char> out(capacity ? capacity : 1, '\0');
  TL_CHECK(zDirectory_Application(out.data(), capacity), origin);
  return out.data();
}

zXmlItem Root(zXml xml, const char* origin) {
  zXmlItem root = nullptr;
  TL_CHECK(zXml_FindRoot(xml, &root), origin);
  return root;
}

zXmlItem Child(zXml xml, zXmlItem parent, const char* name, const char* origin) {
  zXmlItem child = nullptr;
  TL_CHECK(zXml_FindChild(xml, parent, name, &child), origin);
  return child;
}

zXmlItem OptionalChild(zXml xml, zXmlItem parent, const char* name, const char* origin) {
  zXmlItem child = nullptr;
  const zStatus status = zXml_FindChild(xml, parent, name, &child);
  if (status == zERROR_NOT_FOUND) return nullptr;
  TL_CHECK(status, origin);
  return child;
}

std::string Text(zXml xml, zXmlItem item, size_t capacity, const char* origin) {
  std::vector<char> out(capacity ? capacity : 1, '\0');
  TL_CHECK(zXml_ItemText(xml, item, out.data(), capacity), origin);
  return out.data();
}

std::string Attribute(zXml xml, zXmlItem item, const char* name, size_t capacity, const char* origin) {
  std::vector<char> out(capacity ? capacity : 1, '\0');
  TL_CHECK(zXml_Attribute(xml, item, name, out.data(), capacity), origin);
  return out.data();
}

} // namespace TlZykUtil::Bounded
