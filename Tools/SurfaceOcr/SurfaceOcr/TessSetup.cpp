#include "TessSetup.h"

#include <Tl/Exception.h>
#include <tesseract/baseapi.h>
#include <zApi/zFile.h>
#include <zApi/zLog.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>

namespace Nd::Tools {

namespace {

constexpr const char* kConfigOrigin = "Nd::Tools::UpdateTessConfigFiles";
constexpr const char* kSetupOrigin = "Nd::Tools::SetupTessApi";

void EnsureFolder(const char* path, const char* origin) {
  if (zDirectory_Exists(path)) return;
  TL_CHECK(zDirectory_Create(path), origin);
  zLogf("Folder %s created.", path);
}

void Save(const char* path, const std::string& content, const char* origin) {
  const zStatus status = zFile_Save(path, content.data(), content.size());
  if (status != zOK) TL_THROW_TEXT(status, origin, std::string("cannot write ") + path);
}

} // namespace

std::string ResolveTrainedDataFolder(const char* origin) {
  char application[kOcrPathCapacity];
  char absolute[kOcrPathCapacity];
  char canonical[kOcrPathCapacity];
  char folder[kOcrPathCapacity];
  TL_CHECK(zDirectory_Application(application, sizeof application), origin);
  char joined[kOcrPathCapacity];
  TL_CHECK(zPath_Combine(application, kTrainedDataRelative, joined, sizeof joined), origin);
  TL_CHECK(zPath_ToAbsolute(joined, absolute, sizeof absolute), origin);
  TL_CHECK(zPath_ToCanonical(absolute, canonical, sizeof canonical), origin);
  TL_CHECK(zStrCopy(folder, sizeof folder, canonical), origin);
  EnsureFolder(folder, origin);
  return folder;
}

std::vector<std::string> UpdateTessConfigFiles(const std::string& pattern, const std::string& folder) {
  char configs[kOcrPathCapacity];
  TL_CHECK(zStrPrintf(configs, sizeof configs, "%s/configs", folder.c_str()), kConfigOrigin);
  EnsureFolder(configs, kConfigOrigin);
  char config[kOcrPathCapacity];
  TL_CHECK(zStrPrintf(config, sizeof config, "%s/%s", configs, kConfigName), kConfigOrigin);

  std::string content;
  if (!pattern.empty()) {
    char patterns[kOcrPathCapacity];
    TL_CHECK(zStrPrintf(patterns, sizeof patterns, "%s/eng.user-patterns", folder.c_str()), kConfigOrigin);
    char line[kOcrPathCapacity + 32];
    TL_CHECK(zStrPrintf(line, sizeof line, "user_patterns_file     %s\n", patterns), kConfigOrigin);
    content = line;
    Save(patterns, pattern + "\n", kConfigOrigin);
  }
  Save(config, content, kConfigOrigin);
  return {kConfigName};
}

void SetupTessApi(tesseract::TessBaseAPI& engine, PSM psm, LanguageMode languageMode, const std::string& whitelist,
                  const std::string& blacklist, const std::string& pattern, const std::string& folder) {
  engine.End();
  std::vector<std::string> configs;
  if (!(languageMode == LanguageMode::Numeric && pattern.empty())) configs = UpdateTessConfigFiles(pattern, folder);
  if (!zDirectory_Exists(folder.c_str()))
    TL_THROW_TEXT(zERROR_NOT_READY, kSetupOrigin, "no trained-data folder " + folder);
  const char* language = languageMode == LanguageMode::Numeric ? "digits" : "eng";
  char model[kOcrPathCapacity];
  TL_CHECK(zStrPrintf(model, sizeof model, "%s/%s.%s", folder.c_str(), language, "traineddata"), kSetupOrigin);
  if (!zFile_Exists(model)) TL_THROW_TEXT(zERROR_NOT_READY, kSetupOrigin, std::string("no model ") + model);

  std::vector<char*> names;
  for (auto& name : configs) names.push_back(name.data());
  const int answer = engine.Init(folder.c_str(), language, tesseract::OEM_LSTM_ONLY, names.data(),
                                 static_cast<int>(names.size()), nullptr, nullptr, false);
  // A model the engine cannot load is as good as none.
  if (answer != 0) TL_THROW_TEXT(zERROR_NOT_READY, kSetupOrigin, std::string("the engine refused the model ") + model);
  if (languageMode == LanguageMode::Whitelist) engine.SetVariable("tessedit_char_whitelist", whitelist.c_str());
  if (languageMode == LanguageMode::Blacklist) engine.SetVariable("tessedit_char_blacklist", blacklist.c_str());
  engine.SetPageSegMode(static_cast<tesseract::PageSegMode>(psm));
}

} // namespace Nd::Tools
