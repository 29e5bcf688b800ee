// Checked calls of the base library. Reads and path steps take the capacity the formats give
// (terminating zero included) and refuse a value that does not fit; every failing status throws
// Tl::Exception with that status and the caller's origin.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include <zApi/zXml.h>

namespace TlZykUtil::Bounded {

std::string Copy(std::string_view value, size_t capacity, const char* origin);
std::string Printf(size_t capacity, const char* origin, const char* format, ...) __attribute__((format(printf, 3, 4)));

std::string Combine(const std::string& dir, const std::string& name, size_t capacity, const char* origin);
std::string Directory(const std::string& path, size_t capacity, const char* origin);
std::string FileName(const std::string& path, size_t capacity, const char* origin);
std::string Extension(const std::string& path, size_t capacity, const char* origin);
std::string StripExtension(const std::string& path, size_t capacity, const char* origin);
std::string Application(size_t capacity, const char* origin);
// The names of the regular files directly in `folder`, in listing order.
std::vector<std::string> ListFiles(const std::string& folder, const char* origin);

zXmlItem Root(zXml xml, const char* origin);
zXmlItem Child(zXml xml, zXmlItem parent, const char* name, const char* origin);
// The child of that name, or null when there is none.
zXmlItem OptionalChild(zXml xml, zXmlItem parent, const char* name, const char* origin);
std::string Text(zXml xml, zXmlItem item, size_t capacity, const char* origin);
std::string Attribute(zXml xml, zXmlItem item, const char* name, size_t capacity, const char* origin);

} // namespace TlZykUtil::Bounded
