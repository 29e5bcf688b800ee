// Loading and storing configurations and calibration parameters. Every path leaves an engine message;
// nothing of the element changes unless the whole file was read.
#include <ZykTopoGeomLib/ZykElement.h>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include "Api.h"
#include "ConfigFile.h"
#include "ConfigFields.h"
#include "FileIO.h"
#include "NameRules.h"
#include "SensorFields.h"

using namespace ZykTopo;

namespace {

// Import files are capped at 64 KiB, far below the 4 MiB allowed for configuration files, since
// they hold at most seven numbers.
inline constexpr size_t kMaxCalibrationImportSize = 64u << 10;

// Builds a snapshot of the element's current stored globals and sensor data; loaders parse into it
// and apply it only after success.
ConfigSnapshot Current(const ZykElement& e) { return ConfigSnapshot{e.global.stored, e.sensorConfig->data}; }

ConfigLimits Limits(const ZykElement& e) { return ConfigLimits{e.global.sensorMaxCount, e.global.frameMaxCount}; }

// The display sensor index is carried over from before the load and clamped to the new sensor
// count; for example, index 5 with a loaded count of 3 becomes 3.
void Apply(ZykElement& e, ConfigSnapshot&& c) {
  const int display = e.sensorConfig->data.displaySensorIndex;
  e.global.stored = std::move(c.globals);
  e.sensorConfig->data = std::move(c.sensors);
  e.sensorConfig->data.displaySensorIndex = std::min(display, e.global.stored.sensorCount);
}

// Reads a file of the engine's format into `into`; on failure posts the message and answers the status.
zStatus ReadInto(ZykElement& e, const char* path, const char* what, ConfigSnapshot& into,
                 const std::function<bool(std::string_view)>& accept) {
  // A null path becomes empty, so it fails the check below with a parameter error.
  const std::string platformPath = path != nullptr ? path : "";
  const std::string name = BaseName(platformPath);
  const std::string native = NativePath(platformPath);
  if (platformPath.empty() || native.empty()) {
    e.PostMessage(ZYK_MESSAGE_ERROR, std::string(what) + " path is not valid.");
    return zERROR_PARAMETER;
  }
  std::string text, why;
  // The size cap is passed to the reader so that an oversized file fails while it is being read.
  const zStatus read = ReadWholeFile(native, kMaxConfigFileSize, text, why);
  if (read != zOK) {
    e.PostMessage(ZYK_MESSAGE_ERROR, std::string(what) + " \"" + name + "\" could not be read: " + why + ".");
    return read;
  }
  // The text is parsed into the caller's snapshot, not into the element; the element changes only
  // when the caller applies it afterwards.
  const std::string problem = ReadConfig(text, into, Limits(e), accept);
  if (!problem.empty()) {
    e.PostMessage(ZYK_MESSAGE_ERROR, std::string(what) + " \"" + name + "\" is malformed: " + problem + ".");
    return zERROR_FORMAT;
  }
  return zOK;
}

// Posts the error itself, so callers only return the status.
bool NoSensorConfig(ZykElement& e) {
  if (!e.sensorConfigDropped) return false;
  e.PostMessage(ZYK_MESSAGE_ERROR, "The element has no sensor configuration.");
  return true;
}

} // namespace

extern "C" {

zStatus ZykElement_OpenSensorConfigration(ZykElement* e, const char* path) {
  return GuardStatus("ZykElement_OpenSensorConfigration", path != nullptr ? path : "", {}, [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    if (NoSensorConfig(*e)) return zERROR_NOT_READY;
    // Starts from defaults rather than the current values, so any key absent from the file resets
    // to its default. Every key is accepted.
    ConfigSnapshot loaded = DefaultConfig();
    const zStatus status = ReadInto(*e, path, "Configuration", loaded, [](std::string_view) { return true; });
    if (status != zOK) return status;
    Apply(*e, std::move(loaded));
    const std::string name = BaseName(path);
    // After a load, both names take the file's base name, so the next store writes back under that
    // name.
    e->global.coreName = name;
    e->global.committedName = name;
    e->PostMessage(ZYK_MESSAGE_INFO, "Configuration \"" + name + "\" loaded.");
    return zOK;
  });
}

zStatus ZykElement_StoreSensorConfigration(ZykElement* e, int mode) {
  return GuardStatus("ZykElement_StoreSensorConfigration", {}, Args(mode), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    // Only mode 0 is accepted.
    if (mode != 0) return zERROR_PARAMETER;
    if (NoSensorConfig(*e)) return zERROR_NOT_READY;
    const std::string name = e->global.coreName;
    // Storing needs a name that ConfigNameProblem accepts; the name becomes the file name
    // "<name>.tgcfg" in the configuration folder.
    if (!ConfigNameProblem(name).empty()) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "No valid configuration name is set.");
      return zERROR_NOT_READY;
    }
    const std::string& folder = e->inputFiles.at(ZYK_FILES_CONFIGURATION)->directory;
    // The folder is created before saving.
    if (zDirectory_Create(folder.c_str()) != zOK) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "The configuration folder cannot be made.");
      return zERROR_IO;
    }
    const std::string text = WriteConfig(Current(*e));
    const std::string path = folder + "/" + name + ".tgcfg";
    if (const zStatus status = zFile_Save(path.c_str(), text.data(), text.size()); status != zOK) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Configuration \"" + name + "\" could not be stored: the file could not be " +
                                            "written (status " + std::to_string(status) + ").");
      return zERROR_IO;
    }
    // The committed name is updated only after the file was saved.
    e->global.committedName = name;
    e->PostMessage(ZYK_MESSAGE_INFO, "Configuration \"" + name + "\" stored.");
    return zOK;
  });
}

zStatus ZykElement_LoadCalibrationParams(ZykElement* e, const char* path) {
  return GuardStatus("ZykElement_LoadCalibrationParams", path != nullptr ? path : "", {}, [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    if (NoSensorConfig(*e)) return zERROR_NOT_READY;
    // Starts from the current values and accepts only "body." and "calibration." keys, so every
    // other setting stays as it is.
    ConfigSnapshot loaded = Current(*e);
    const zStatus status = ReadInto(*e, path, "Calibration file", loaded, [](std::string_view key) {
      return key.starts_with("body.") || key.starts_with("calibration.");
    });
    if (status != zOK) return status;
    Apply(*e, std::move(loaded));
    e->PostMessage(ZYK_MESSAGE_INFO, "Calibration \"" + BaseName(path) + "\" loaded.");
    return zOK;
  });
}

// A CMM placement of the calibration body: X Y Z A B C and an optional mode.
zStatus ZykElement_ImportCalibrationParams(ZykElement* e, const char* path, int fileType) {
  return GuardStatus("ZykElement_ImportCalibrationParams", path != nullptr ? path : "", Args(fileType), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    if (NoSensorConfig(*e)) return zERROR_NOT_READY;
    // Only types 64 and 128 are handled; 128 separates values with commas and 64 with spaces.
    if (fileType != 64 && fileType != 128) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Calibration files of type " + std::to_string(fileType) + " cannot be imported.");
      return zERROR_PARAMETER;
    }
    const std::string platformPath = path != nullptr ? path : "";
    const std::string name = BaseName(platformPath);
    std::string text, why;
    const zStatus read = ReadWholeFile(NativePath(platformPath), kMaxCalibrationImportSize, text, why);
    if (read != zOK) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Calibration file \"" + name + "\" could not be read: " + why + ".");
      return read;
    }
    std::vector<double> values;
    const char separator = fileType == 128 ? ',' : ' ';
    // Separators, tabs and line ends all become spaces, so the scan below splits tokens on one
    // character.
    for (char& ch : text)
      if (ch == separator || ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    for (size_t pos = 0; pos < text.size();) {
      const size_t start = text.find_first_not_of(' ', pos);
      if (start == std::string::npos) break;
      const size_t end = std::min(text.find(' ', start), text.size());
      double v = 0;
      // An eighth token or a non-numeric token clears the list, which then fails the size check
      // below.
      if (values.size() == 7 || !ParseValue(std::string_view(text).substr(start, end - start), v)) {
        values.clear();
        break;
      }
      values.push_back(v);
      pos = end;
    }
    // The mode, when given, must be a whole number the engine knows; check before converting.
    const bool sized = values.size() == 6 || values.size() == 7;
    // Without a seventh value the mode is 0. A value such as 3.0 passes the whole-number test,
    // while 3.5 fails it.
    const double mode = values.size() == 7 ? values[6] : 0.0;
    const bool modeOk = mode >= 0 && mode <= 14 && mode == static_cast<double>(static_cast<int>(mode)) &&
                        Check::BodyMode(static_cast<int>(mode));
    if (!sized || !modeOk) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Calibration file \"" + name + "\" is malformed: expected X Y Z A B C and an optional mode.");
      return zERROR_FORMAT;
    }
    // The last member of the record is always written as 0.
    const BodyCoordRecord coord{values[0], values[1], values[2], values[3], values[4], values[5], static_cast<int>(mode), 0};
    // Only the body coordinate record changes; the rest of the configuration is not touched.
    e->sensorConfig->data.calibBodyCoord = coord;
    e->PostMessage(ZYK_MESSAGE_INFO, "Calibration \"" + name + "\" imported.");
    return zOK;
  });
}

} // extern "C"
