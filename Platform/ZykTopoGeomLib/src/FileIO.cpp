#include "FileIO.h"
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>

namespace ZykTopo {

std::string NativePath(const std::string& platformPath) {
  std::vector<char> buf(platformPath.size() + 4096);
  if (zPath_ToNative(platformPath.c_str(), buf.data(), buf.size()) != zOK) return {};
  return std::string(buf.data());
}

std::filesystem::path SystemFile(const std::string& nativePath) {
  try {
    return zApi::SystemPath(nativePath);
  } catch (const std::exception&) {
    return {}; // not UTF-8, so no file's name
  }
}

zStatus ReadWholeFile(const std::string& nativePath, size_t limit, std::string& contents, std::string& why) {
  const std::filesystem::path file = SystemFile(nativePath);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (file.empty() || status.type() == std::filesystem::file_type::not_found) {
    why = "cannot open the file: " + std::make_error_code(std::errc::no_such_file_or_directory).message();
    return zERROR_NOT_FOUND;
  }
  if (ec) {
    why = "cannot open the file: " + ec.message();
    return zERROR_IO;
  }
  if (!std::filesystem::is_regular_file(status)) {
    why = "not a regular file";
    return zERROR_IO;
  }
  if (const std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > limit) {
    why = "the file is larger than the engine reads";
    return zERROR_BUFFER_SIZE;
  }
  std::filebuf in;
  if (!in.open(file, std::ios::in | std::ios::binary)) {
    why = std::string("cannot open the file: ") + std::strerror(errno);
    return zERROR_IO;
  }
  // Counted as it is read too: the file may grow between the look and the read.
  std::string data;
  std::vector<char> buf(65536);
  for (;;) {
    const std::streamsize n = in.sgetn(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (n <= 0) break;
    if (data.size() + static_cast<size_t>(n) > limit) {
      why = "the file is larger than the engine reads";
      return zERROR_BUFFER_SIZE;
    }
    data.append(buf.data(), static_cast<size_t>(n));
  }
  contents = std::move(data);
  return zOK;
}

std::string BaseName(const std::string& path) {
  // A base name is never longer than its path.
  std::vector<char> buf(path.size() + 1);
  return zPath_BaseName(path.c_str(), buf.data(), buf.size()) == zOK ? std::string(buf.data()) : std::string();
}

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return {};
  std::string ext = path.substr(dot + 1);
  for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return ext;
}

} // namespace ZykTopo
