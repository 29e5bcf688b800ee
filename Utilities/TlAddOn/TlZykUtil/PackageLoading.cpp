// Reading the tool packages to add: unpacked folder, manifest and file records.
#include <Tl/Exception.h>
#include <zApi/zFileName.h>

#include "Bounded.h"
#include "Output.h"
#include "PathSafety.h"
#include "ZykUtilConfig.h"

namespace TlZykUtil {

// For each path in config.packagesToLoad, unpacks it into the shared scratch folder, loads its
// manifest, reads BeVersion and the ZykApp name, then gathers files from every platform element
// under ZykApp; a package that ends up with no files is not kept.
void TlZykUtil_Load_ZykPkg_Manifest(ZykUtilConfig& config) {
  constexpr const char* origin = "TlZykUtil_Load_ZykPkg_Manifest";
  try {
    for (const std::string& path : config.packagesToLoad) {
      ZykPkgInfo package;
      // The scratch folder is made on the first package and reused for all later ones.
      if (!config.scratch) config.scratch = std::make_unique<ScratchFolder>();
      std::string folder = TlZykUtil_Untar_ZykApp(path, *config.scratch);
      // When unpacking yields no folder, the path itself is read as an already unpacked package
      // folder.
      if (folder.empty()) folder = path;
      // The manifest lies directly in the package folder, as a file of the package.
      if (!ResolveFileInside(folder, "zyk_manifest.xml"))
        TL_THROW_TEXT(zERROR_NOT_FOUND, origin, "zyk_manifest.xml not found in package: " + Shown(path));
      const std::string manifestPath = Bounded::Combine(folder, "zyk_manifest.xml", 512, origin);
      // package.manifest owns the loaded document; the file records keep items of it, so it moves
      // into loadedPackages together with them.
      if (const zStatus loaded = zXml_Load(package.manifest.Out(), manifestPath.c_str(), nullptr); loaded != zOK)
        TL_THROW_TEXT(loaded, origin, Shown(path) + ": zyk_manifest.xml: " + zXml_LastError());
      zXml doc = package.manifest.Get();
      zXmlItem root = Bounded::Root(doc, origin);
      package.beVersion = Bounded::Text(doc, Bounded::Child(doc, root, "BeVersion", origin), 32, origin);
      zXmlItem app = Bounded::Child(doc, root, "ZykApp", origin);
      package.name = Bounded::Attribute(doc, app, "name", 256, origin);
      // Every child of ZykApp is passed on, and the callee skips those whose name does not match
      // the configured platform.
      for (zXmlItem platform = zXml_FirstChild(doc, app); platform; platform = zXml_NextSibling(doc, platform))
        TlZykUtil_Load_ZykPkg_Files(config.platform, doc, platform, folder, package);
      if (!package.files.empty()) config.loadedPackages.push_back(std::move(package));
    }
  } catch (...) {
    // Logs and rethrows, so the caller still gets the original exception; packages stored before
    // the failure stay in loadedPackages.
    Err("TlZykUtil: Failed to load zyk manifest file from zyk package(s).");
    throw;
  }
}

// Appends one ZykPkgFile per child of platformElement, each with its type, optional version,
// source, destination and checked real path.
void TlZykUtil_Load_ZykPkg_Files(const std::string& platform, zXml manifest, zXmlItem platformElement,
                                 const std::string& packageFolder, ZykPkgInfo& package) {
  constexpr const char* origin = "TlZykUtil_Load_ZykPkg_Files";
  try {
    const std::string name = Bounded::Attribute(manifest, platformElement, "name", 512, origin);
    // For example, platform "arm" skips an element named "x86", while "all" takes every element.
    if (platform != name && platform != "all") return;
    for (zXmlItem item = zXml_FirstChild(manifest, platformElement); item; item = zXml_NextSibling(manifest, item)) {
      ZykPkgFile file;
      file.platform = Bounded::Copy(name, 32, origin);
      file.type = Bounded::Attribute(manifest, item, "type", 32, origin);
      if (zXml_HasAttribute(manifest, item, "version"))
        file.version = Bounded::Attribute(manifest, item, "version", 512, origin);
      file.source = Bounded::Text(manifest, Bounded::Child(manifest, item, "Source", origin), 512, origin);
      file.destination = Bounded::Text(manifest, Bounded::Child(manifest, item, "Destination", origin), 512, origin);
      file.sourcePath = Bounded::Combine(packageFolder, file.source, 512, origin);
      // Only a file of the package itself may be injected, under a name that every system keeps.
      const bool relative = IsPlainRelative(WithSlashes(file.source));
      // A source that is not a plain relative path skips this name check; the containment check
      // below then has to accept it.
      if (const char* problem = relative ? zApi::PathNameProblem(file.source) : nullptr)
        TL_THROW_TEXT(zERROR_PARAMETER, origin, "Source refused, " + std::string(problem) + ": " + file.source);
      // checkedSources maps each source text to its resolved path, so a source repeated across
      // items or platforms is resolved once per package.
      auto checked = package.checkedSources.find(file.source);
      if (checked == package.checkedSources.end()) {
        const auto real = ResolveFileInside(packageFolder, WithSlashes(file.source));
        if (!real) TL_THROW_TEXT(zERROR_PARAMETER, origin, "Source is not a file inside the package: " + file.source);
        checked = package.checkedSources.emplace(file.source, *real).first;
      }
      file.realPath = checked->second;
      // The item points into package.manifest and is only valid while that document lives.
      file.element = item;
      package.files.push_back(std::move(file));
    }
  } catch (...) {
    Err("TlZykUtil: Failed to load zykapp platform files.");
    throw;
  }
}

std::string TlZykUtil_FindFilepath(const std::string& folder, const std::string& name) {
  constexpr const char* origin = "TlZykUtil_FindFilepath";
  // Names are compared exactly; an empty string means no listed file matched.
  for (const std::string& listed : Bounded::ListFiles(folder, origin))
    if (listed == name) return Bounded::Combine(folder, name, 512, origin);
  return {};
}

} // namespace TlZykUtil
