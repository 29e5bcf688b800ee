// The OCR engine's trained-data folder and its set-up: the configuration files the tool writes there
// and the engine's initialisation with a language, user patterns and character lists.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "SurfaceOcrEnums.h"

namespace tesseract {
class TessBaseAPI;
}

namespace Nd::Tools {

// Paths are kept in buffers of this size; a longer one is refused, with a text that says so.
inline constexpr std::size_t kOcrPathCapacity = 256;
// Paths on the way to the canonical trained-data folder, which may hold "/./../.." still.
inline constexpr std::size_t kOcrWorkCapacity = 4096;
// The trained-data folder relative to the host program's folder.
inline constexpr const char* kTrainedDataRelative = "./../../res/tessdata";
inline constexpr const char* kConfigName = "bazaar";

// The canonical trained-data folder beside the host program, created when missing.
std::string ResolveTrainedDataFolder(const char* origin);
// The same for the program folder `application`.
std::string TrainedDataFolderOf(const std::string& application, const char* origin);

// Where a user's own copies of the configuration files go, below the user's data folder, when the
// trained-data folder cannot be written.
inline constexpr const char* kUserConfigRelative = "zyk/SurfaceOcr";

// `folder` when this process can write into it, else the user's own folder for the configuration files
// (created when missing).
std::string ConfigFolderFor(const std::string& folder);

// Writes "configs/bazaar" (empty, or naming "eng.user-patterns", which then holds `pattern`) into
// ConfigFolderFor(folder) and answers the configuration names to hand to the engine: none for the
// empty file, "bazaar" in the trained-data folder, the file's full path elsewhere.
std::vector<std::string> UpdateTessConfigFiles(const std::string& pattern, const std::string& folder);

// (Re)initialises `engine`; throws Tl::Exception -988 when the folder or the language's model is
// missing or the engine refuses its initialisation.
void SetupTessApi(tesseract::TessBaseAPI& engine, PSM psm, LanguageMode languageMode, const std::string& whitelist,
                  const std::string& blacklist, const std::string& pattern, const std::string& folder);

} // namespace Nd::Tools
