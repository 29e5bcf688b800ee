// A tool package as the configuration run loaded it: its manifest and the file records of the chosen
// platform(s), in manifest order.
#pragma once
#include <Tl/Object.h>
#include <map>
#include <string>
#include <vector>
#include <zApi/zXml.h>

namespace TlZykUtil {

struct ZykPkgFile {
  std::string platform;       // name of the manifest's platform element
  std::string type;           // "ZykApp", "Resource", "ExtLib", ...
  std::string source;         // relative to the unpacked package
  std::string destination;    // may be empty
  std::string version;        // the File's version attribute; empty when it has none
  std::string sourcePath;     // package folder combined with the source: what is shown
  std::string realPath;       // the checked file inside the package: what is read
  zXmlItem element = nullptr; // the File element in the manifest, copied when the file went in
};

struct ZykPkgInfo {
  std::string beVersion; // "*" fits any target
  std::string name;
  std::vector<ZykPkgFile> files;
  Tl::Object manifest; // zXml
  // The checked file of each Source text met so far: a file listed many times is checked once, as each
  // check asks the file system about every step of its path.
  std::map<std::string, std::string> checkedSources;
};

} // namespace TlZykUtil
