// Reading the update configuration and finding the default stock packages.
#include <Tl/Exception.h>

#include "Bounded.h"
#include "Output.h"
#include "ZykUtilConfig.h"

namespace TlZykUtil {

namespace {

// The texts of every child element of `list`, in order, whatever their names.
std::vector<std::string> ChildTexts(zXml doc, zXmlItem list, size_t capacity, bool skipEmpty, const char* origin) {
  std::vector<std::string> texts;
  // Every child element is read whatever its name, and each text is bounded by `capacity`, so an
  // over-long entry throws. skipEmpty drops entries whose text is empty.
  for (zXmlItem item = zXml_FirstChild(doc, list); item; item = zXml_NextSibling(doc, item)) {
    std::string text = Bounded::Text(doc, item, capacity, origin);
    if (skipEmpty && text.empty()) continue;
    texts.push_back(std::move(text));
  }
  return texts;
}

// The prefix becomes part of a file name beside each stock package; it may not lead elsewhere.
void CheckOutputPrefix(const std::string& prefix, const char* origin) {
  // Any '/' or '\\', or any "..", throws zERROR_PARAMETER. Example: "v2_" passes, while "../x" and
  // "a/b" are refused.
  if (prefix.find_first_of("/\\") != std::string::npos || prefix.find("..") != std::string::npos)
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "Invalid OutputPrefix: " + prefix);
}

} // namespace

void TlZykUtil_SetConfigPlatform(ZykUtilConfig& config, const std::string& platform) {
  // The capacity of 32 allows at most 31 characters; anything longer throws.
  config.platform = Bounded::Copy(platform, 32, "TlZykUtil_SetConfigPlatform");
}

void TlZykUtil_Load_Config(zXml doc, ZykUtilConfig& config) {
  constexpr const char* origin = "TlZykUtil_Load_Config";
  try {
    zXmlItem root = Bounded::Root(doc, origin);
    // OutputPrefix is required, because Child throws when it is absent, and its text may hold at
    // most 255 characters.
    config.outputPrefix = Bounded::Text(doc, Bounded::Child(doc, root, "OutputPrefix", origin), 256, origin);
    CheckOutputPrefix(config.outputPrefix, origin);
    if (zXmlItem stock = Bounded::OptionalChild(doc, root, "StockPackages", origin))
      config.stockPackages = ChildTexts(doc, stock, 512, true, origin);
    std::string searched;
    // The search runs only when the config named no stock package, or named only empty ones. The
    // folder it searched is kept for the error message below.
    if (config.stockPackages.empty()) {
      Out("TlZykUtil: No Stock packages specified. Using default stock images.");
      searched = TlZykUtil_FindStockPackages(config.stockPackages);
    }
    // This covers both ways of ending with nothing: the search found no match, or it failed and
    // left the list empty. The message names the folder only when the search got far enough to set
    // it.
    if (config.stockPackages.empty()) {
      Err("TlZykUtil: Could not find any packages to process.");
      TL_THROW_TEXT(zERROR_NOT_FOUND, origin,
                    searched.empty() ? std::string("Could not find any packages to process")
                                     : "Could not find any packages to process in " + Shown(searched) +
                                           " (no 14*.dat or 0-*.dat there)");
    }
    // An empty entry names no package; read in place it would be the current folder.
    if (zXmlItem load = Bounded::OptionalChild(doc, root, "ZykPkgsToLoad", origin))
      config.packagesToLoad = ChildTexts(doc, load, 512, true, origin);
    if (zXmlItem remove = Bounded::OptionalChild(doc, root, "ZykPkgsToRemove", origin))
      config.packagesToRemove = ChildTexts(doc, remove, 512, false, origin);
  } catch (...) {
    // The error is reported and then rethrown unchanged, whatever its type.
    Err("TlZykUtil: Failed to load config file.");
    throw;
  }
}

std::string TlZykUtil_FindStockPackages(std::vector<std::string>& stockPackages) {
  std::string searched;
  try {
    constexpr const char* pkgOrigin = "TlZykUtil_PkgPath";
    constexpr const char* origin = "TlZykUtil_FindStockPackages";
    // The folder is "pkg" beside the application path's parent. Example: if the application path
    // is A/B/C, the parent is A/B, the grandparent is A, and the searched folder is A/pkg.
    const std::string application = Bounded::Application(512, pkgOrigin);
    const std::string parent = Bounded::Directory(application, 512, pkgOrigin);
    const std::string grandParent = Bounded::Directory(parent, 512, pkgOrigin);
    const std::string folder = Bounded::Combine(grandParent, "pkg", 512, pkgOrigin);
    // `searched` is set before the listing, so a listing that fails still has its folder named by
    // the caller.
    searched = folder;

    std::vector<std::string> found;
    for (const std::string& name : Bounded::ListFiles(folder, origin)) {
      // A name is kept only if it has at least three characters, starts with "14" or "0-", and has
      // the extension "dat", compared case-sensitively. Example: "14a.dat" is kept, and "0-.DAT"
      // is dropped.
      if (name.size() < 3 || (name.compare(0, 2, "14") != 0 && name.compare(0, 2, "0-") != 0)) continue;
      if (Bounded::Extension(name, 32, origin) != "dat") continue;
      found.push_back(Bounded::Combine(folder, name, 512, origin));
    }
    // The list is replaced only after the whole search succeeds. On a Tl::Exception it stays as it
    // was and the failure is only reported; other exception types propagate.
    stockPackages = std::move(found);
  } catch (const Tl::Exception&) {
    Err("TlZykUtil: Failed finding stock packages.");
  }
  return searched;
}

} // namespace TlZykUtil
