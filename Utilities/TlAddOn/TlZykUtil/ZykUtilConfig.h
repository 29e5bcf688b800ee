// The update-configuration run: its record and its steps.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <zApi/zXml.h>

#include "ScratchFolder.h"
#include "ZykPkgInfo.h"

namespace TlZykUtil {

struct ZykUtilConfig {
  std::string outputPrefix;
  std::vector<std::string> stockPackages;
  std::string platform;
  std::vector<std::string> packagesToLoad;
  std::vector<std::string> packagesToRemove;
  std::vector<ZykPkgInfo> loadedPackages;
  // Where packages are unpacked; removed with the record.
  std::unique_ptr<ScratchFolder> scratch;
};

// 0 on success, 1 on failure; never lets an exception out.
int TlZykUtil_Run(const std::string& platform, const std::string& configPath);

void TlZykUtil_SetConfigPlatform(ZykUtilConfig& config, const std::string& platform);
void TlZykUtil_Load_Config(zXml doc, ZykUtilConfig& config);
// Fills `stockPackages` with the default stock archives; leaves it empty on any failure.
// Answers the folder it searched ("" when it could not be named), for the message when none is found.
std::string TlZykUtil_FindStockPackages(std::vector<std::string>& stockPackages);
void TlZykUtil_Load_ZykPkg_Manifest(ZykUtilConfig& config);
void TlZykUtil_Load_ZykPkg_Files(const std::string& platform, zXml manifest, zXmlItem platformElement,
                                 const std::string& packageFolder, ZykPkgInfo& package);
// The unpacked folder of a ".tar" package, or "" for a path that names no ".tar".
std::string TlZykUtil_Untar_ZykApp(const std::string& packagePath, ScratchFolder& scratch);
// `folder`/`name` when a file of that name lies directly in the folder, else "".
std::string TlZykUtil_FindFilepath(const std::string& folder, const std::string& name);
void TlZykUtil_ProcessStockPackages(const ZykUtilConfig& config);
void TlZykUtil_ModifyZykPkgs(const std::vector<ZykPkgInfo>& packages, const std::vector<std::string>& namesToRemove,
                             const std::string& targetPath, const std::string& outputPrefix);

} // namespace TlZykUtil
