// Path text functions: they work on the text as given, without drive mapping.
#include <string>
#include <string_view>
#include <vector>

#include <zApi/zPath.h>

#include "BoundedText.h"
#include "NativePath.h"

using zapi::IsSeparator;

namespace {

// Position of the last separator, npos when there is none.
std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

std::size_t FileNameStart(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? 0 : sep + 1;
}

// Position of the extension's dot within `path`, npos when the file name has none. A leading dot
// (".profile") names a file, it does not start an extension.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t start = FileNameStart(path);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= start) return std::string_view::npos;
  return dot;
}

// Length of the root of an absolute path: "/" or "C:/" (also "C:"); 0 for a relative path.
std::size_t RootLength(std::string_view path) {
  if (const std::size_t drive = zapi::DrivePrefixLength(path); drive > 0)
    return path.size() > drive ? drive + 1 : drive;
  return (!path.empty() && IsSeparator(path[0])) ? 1 : 0;
}

} // namespace

zStatus zPath_ToNative(const char* path, char* out, zSize capacity) {
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return zapi::Refuse(out, capacity, status);
    return zapi::PutText(out, capacity, native);
  });
}

zBool zPath_IsAbsolute(const char* path) { return path && RootLength(path) > 0; }

zStatus zPath_Combine(const char* dir, const char* name, char* out, zSize capacity) {
  if (!dir || !name) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  return zapi::Guard([&] {
    const std::string_view d(dir), n(name);
    std::string joined(d);
    if (!d.empty() && !n.empty() && !IsSeparator(d.back()) && !IsSeparator(n.front())) joined += '/';
    joined += n;
    return zapi::PutText(out, capacity, joined);
  });
}

zStatus zPath_Directory(const char* path, char* out, zSize capacity) {
  if (!path) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  const std::string_view p(path);
  const std::size_t sep = LastSeparator(p);
  if (sep == std::string_view::npos) return zapi::PutText(out, capacity, "");
  // The root keeps its separator: the folder of "/a" is "/", that of "C:/a" is "C:/".
  const std::size_t root = RootLength(p);
  return zapi::PutText(out, capacity, p.substr(0, sep < root ? root : sep));
}

zStatus zPath_FileName(const char* path, char* out, zSize capacity) {
  if (!path) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  const std::string_view p(path);
  return zapi::PutText(out, capacity, p.substr(FileNameStart(p)));
}

zStatus zPath_BaseName(const char* path, char* out, zSize capacity) {
  if (!path) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  const std::string_view p(path);
  const std::size_t start = FileNameStart(p);
  const std::size_t dot = ExtensionDot(p);
  return zapi::PutText(out, capacity, p.substr(start, dot == std::string_view::npos ? p.npos : dot - start));
}

zStatus zPath_Extension(const char* path, char* out, zSize capacity) {
  if (!path) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  const std::string_view p(path);
  const std::size_t dot = ExtensionDot(p);
  return zapi::PutText(out, capacity, dot == std::string_view::npos ? std::string_view() : p.substr(dot + 1));
}

zStatus zPath_StripExtension(const char* path, char* out, zSize capacity) {
  if (!path) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  const std::string_view p(path);
  return zapi::PutText(out, capacity, p.substr(0, ExtensionDot(p)));
}

zStatus zPath_ToAbsolute(const char* path, char* out, zSize capacity) {
  if (!path) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  if (zPath_IsAbsolute(path)) return zapi::PutText(out, capacity, path);
  return zapi::Guard([&] {
    std::string result;
    if (zStatus status = zapi::CurrentFolder(result); status != zOK) return zapi::Refuse(out, capacity, status);
    if (*path) {
      if (result.back() != '/') result += '/';
      result += path;
    }
    return zapi::PutText(out, capacity, result);
  });
}

zStatus zPath_ToCanonical(const char* path, char* out, zSize capacity) {
  if (!path) return zapi::Refuse(out, capacity, zERROR_PARAMETER);
  return zapi::Guard([&] {
    const std::string_view p(path);
    const std::size_t root = RootLength(p);
    std::string prefix(p.substr(0, root));
    for (char& c : prefix) {
      if (c == '\\') c = '/';
    }
    if (prefix.size() == 2) prefix += '/'; // "C:" alone is the drive's root
    std::vector<std::string_view> parts;
    std::size_t pos = root;
    while (pos <= p.size()) {
      std::size_t end = pos;
      while (end < p.size() && !IsSeparator(p[end])) ++end;
      const std::string_view part = p.substr(pos, end - pos);
      if (part == "..") {
        if (!parts.empty() && parts.back() != "..") {
          parts.pop_back();
        } else if (root == 0) {
          parts.push_back(part); // a relative path may climb above its start
        } // above the root of an absolute path stays at the root
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      pos = end + 1;
    }
    std::string result = prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) result += '/';
      result += parts[i];
    }
    return zapi::PutText(out, capacity, result.empty() ? std::string_view(".") : std::string_view(result));
  });
}
