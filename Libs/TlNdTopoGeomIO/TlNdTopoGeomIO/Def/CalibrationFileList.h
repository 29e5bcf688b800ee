// The configuration-file list over the engine's input-file slot 2: load, save, delete and refresh
// stored sensor configurations.
#pragma once
#include <string>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoCalibrationFileList {

enum OperartionType : int {
  OperationNormal = 0,   // no operation; sets the completion toggle
  OperationLoad = 1,
  OperationSave = 2,
  OperationDelete = 3,
  OperationRefresh = 4,
  OperationCompleted = 5, // no operation; clears the completion toggle
};

class FileNameList : public Tl::Params::Group {
public:
  FileNameList();

  void GetParamAttrs(ZykElement* element);
  // Runs the chosen operation; true when everything it tried succeeded.
  bool UpdateParamAttrs(ZykElement* element);
  void UpdateFileNameList(zArrayList names);

  Tl::Params::Enum<OperartionType> operation{OperationRefresh};
  Tl::Params::Value<std::string> fileName{std::string("Configuration")};
  Tl::Params::Enum<unsigned int> flieList;
  Tl::Params::Value<std::string> status;

private:
  void ResetOperation();
  bool Load(ZykElement* element, ZykSensorConfig* config, ZykGlobalParams* gp);
  bool Save(ZykElement* element, ZykGlobalParams* gp);
  bool Delete(ZykElement* element);

  bool completed_ = false;
};

} // namespace TgIoCalibrationFileList
