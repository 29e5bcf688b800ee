#include "TessSetup.h"

#include <string>
#include <vector>
#include <Tl/Exception.h>
#include <tesseract/baseapi.h>
#include <zApi/zFile.h>
#include <zApi/zLock.h>
#include <zApi/zLog.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

namespace Nd::Tools {

namespace {

constexpr const char* kConfigOrigin = "Nd::Tools::UpdateTessConfigFiles";
constexpr const char* kSetupOrigin = "Nd::Tools::SetupTessApi";

void EnsureFolder(const char* path, const char* origin) {
  if (zDirectory_Exists(path)) return;
  const zStatus status = zDirectory_Create(path);
  if (status != zOK) TL_THROW_TEXT(status, origin, std::string("cannot create the folder ") + path);
  zLogf("Folder %s created.", path);
}

// A path that does not fit its buffer is refused with what it was to be, so that the reader can mend it.
void CheckPath(zStatus status, const std::string& path, const char* origin) {
  if (status == zERROR_BUFFER_SIZE)
    TL_THROW_TEXT(status, origin,
                  "the path from " + path + " is too long: the OCR tool takes paths of at most " +
                      std::to_string(kOcrPathCapacity - 1) + " characters");
  TL_CHECK(status, origin);
}

// The engine opens its files by narrow names: on Windows a folder's name in the code page, or its
// short name.
std::string EnginePath(const std::string& path, const char* origin) {
  std::string narrow = zApi::NarrowSystemPath(path);
  if (narrow.empty())
    TL_THROW_TEXT(zERROR_NOT_READY, origin,
                  "the OCR engine cannot open files in " + path +
                      ": the system's code page cannot spell the name, and the folder has no short name");
  return narrow;
}

void Save(const char* path, const std::string& content, const char* origin) {
  const zStatus status = zFile_Save(path, content.data(), content.size());
  if (status != zOK) TL_THROW_TEXT(status, origin, std::string("cannot write ") + path);
}

} // namespace

std::string TrainedDataFolderOf(const std::string& application, const char* origin) {
  // The joined path holds "/./../.." that the canonical one drops: only the result must fit a path buffer.
  std::vector<char> joined(kOcrWorkCapacity), absolute(kOcrWorkCapacity), canonical(kOcrWorkCapacity);
  CheckPath(zPath_Combine(application.c_str(), kTrainedDataRelative, joined.data(), joined.size()), application,
            origin);
  CheckPath(zPath_ToAbsolute(joined.data(), absolute.data(), absolute.size()), joined.data(), origin);
  CheckPath(zPath_ToCanonical(absolute.data(), canonical.data(), canonical.size()), absolute.data(), origin);
  char folder[kOcrPathCapacity];
  CheckPath(zStrCopy(folder, sizeof folder, canonical.data()), canonical.data(), origin);
  EnsureFolder(folder, origin);
  return folder;
}

std::string ResolveTrainedDataFolder(const char* origin) {
  std::vector<char> application(kOcrWorkCapacity);
  CheckPath(zDirectory_Application(application.data(), application.size()), "the program's folder", origin);
  return TrainedDataFolderOf(application.data(), origin);
}

std::string ConfigFolderFor(const std::string& folder) {
  // A missing folder is made where it belongs, as before.
  if (!zDirectory_Exists(folder.c_str()) || zDirectory_IsWritable(folder.c_str())) return folder;
  // Installed where users cannot write: the files go to a folder of the user's own, which the engine
  // is then told by full path.
  char user[kOcrPathCapacity];
  CheckPath(zDirectory_UserData(user, sizeof user), "the user's data folder", kConfigOrigin);
  char own[kOcrPathCapacity];
  CheckPath(zStrPrintf(own, sizeof own, "%s/%s", user, kUserConfigRelative), user, kConfigOrigin);
  EnsureFolder(own, kConfigOrigin);
  return own;
}

namespace {

// A path as the lock takes it.
std::string NativeText(const char* path) {
  std::vector<char> native(kOcrWorkCapacity);
  CheckPath(zPath_ToNative(path, native.data(), native.size()), path, kConfigOrigin);
  return native.data();
}

// Writes the configuration files into `place` (ConfigFolderFor(folder), its "configs" made) for a run
// that holds the folder's lock.
std::vector<std::string> WriteConfigFiles(const std::string& pattern, const std::string& folder,
                                          const std::string& place) {
  char config[kOcrPathCapacity];
  CheckPath(zStrPrintf(config, sizeof config, "%s/configs/%s", place.c_str(), kConfigName), place, kConfigOrigin);
  // The folder exists by now, so that a short name of it can stand here.
  const std::string enginePlace = EnginePath(place, kConfigOrigin);
  std::string content;
  if (!pattern.empty()) {
    char patterns[kOcrPathCapacity];
    CheckPath(zStrPrintf(patterns, sizeof patterns, "%s/eng.user-patterns", place.c_str()), place, kConfigOrigin);
    char line[kOcrPathCapacity + 32];
    CheckPath(zStrPrintf(line, sizeof line, "user_patterns_file     %s/eng.user-patterns\n", enginePlace.c_str()),
              patterns, kConfigOrigin);
    content = line;
    Save(patterns, pattern + "\n", kConfigOrigin);
  }
  Save(config, content, kConfigOrigin);
  // The engine refuses (and says so on the console) a configuration file that holds nothing.
  if (content.empty()) return {};
  // In the trained-data folder the engine finds the file by name; elsewhere by its full path.
  return {place == folder ? std::string(kConfigName) : enginePlace + "/configs/" + kConfigName};
}

// The folder for the configuration files, its "configs" made, and held for this run: the files are
// read by the engine's initialisation, and another run's writing meanwhile would give this run its
// pattern. Runs of every process, and of every user who writes there, take turns.
std::string LockConfigFolder(const std::string& folder, zApi::HeldLock& lock) {
  const std::string place = ConfigFolderFor(folder);
  char configs[kOcrPathCapacity];
  CheckPath(zStrPrintf(configs, sizeof configs, "%s/configs", place.c_str()), place, kConfigOrigin);
  EnsureFolder(configs, kConfigOrigin);
  char lockFile[kOcrPathCapacity];
  CheckPath(zStrPrintf(lockFile, sizeof lockFile, "%s/.%s.lock", configs, kConfigName), configs, kConfigOrigin);
  if (lock.LockFile(NativeText(lockFile), NativeText(configs)) != zOK)
    TL_THROW_TEXT(zERROR_IO, kConfigOrigin,
                  std::string("cannot lock ") + lockFile + ": " + zApi::ErrorText(lock.Error()));
  return place;
}

} // namespace

std::vector<std::string> UpdateTessConfigFiles(const std::string& pattern, const std::string& folder) {
  zApi::HeldLock lock;
  const std::string place = LockConfigFolder(folder, lock);
  return WriteConfigFiles(pattern, folder, place);
}

void SetupTessApi(tesseract::TessBaseAPI& engine, PSM psm, LanguageMode languageMode, const std::string& whitelist,
                  const std::string& blacklist, const std::string& pattern, const std::string& folder) {
  engine.End();
  std::vector<std::string> configs;
  // Held until the engine has read the files.
  zApi::HeldLock lock;
  if (!(languageMode == LanguageMode::Numeric && pattern.empty()))
    configs = WriteConfigFiles(pattern, folder, LockConfigFolder(folder, lock));
  if (!zDirectory_Exists(folder.c_str()))
    TL_THROW_TEXT(zERROR_NOT_READY, kSetupOrigin, "no trained-data folder " + folder);
  const char* language = languageMode == LanguageMode::Numeric ? "digits" : "eng";
  char model[kOcrPathCapacity];
  CheckPath(zStrPrintf(model, sizeof model, "%s/%s.%s", folder.c_str(), language, "traineddata"), folder,
            kSetupOrigin);
  if (!zFile_Exists(model)) TL_THROW_TEXT(zERROR_NOT_READY, kSetupOrigin, std::string("no model ") + model);

  // The engine's own diagnostics (statistics of poor images, notes on its files) would go to the
  // host's console: they go nowhere. The engine itself spells this null device "nul" on Windows.
  engine.SetVariable("debug_file", "/dev/null");
  std::vector<char*> names;
  for (auto& name : configs) names.push_back(name.data());
  const std::string engineFolder = EnginePath(folder, kSetupOrigin);
  const int answer = engine.Init(engineFolder.c_str(), language, tesseract::OEM_LSTM_ONLY, names.data(),
                                 static_cast<int>(names.size()), nullptr, nullptr, false);
  // A model the engine cannot load is as good as none.
  lock.Release();
  if (answer != 0) TL_THROW_TEXT(zERROR_NOT_READY, kSetupOrigin, std::string("the engine refused the model ") + model);
  if (languageMode == LanguageMode::Whitelist) engine.SetVariable("tessedit_char_whitelist", whitelist.c_str());
  if (languageMode == LanguageMode::Blacklist) engine.SetVariable("tessedit_char_blacklist", blacklist.c_str());
  engine.SetPageSegMode(static_cast<tesseract::PageSegMode>(psm));
}

} // namespace Nd::Tools
