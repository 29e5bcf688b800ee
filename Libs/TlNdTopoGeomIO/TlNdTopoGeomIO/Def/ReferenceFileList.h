// The reference-file list over the engine's input-file slot 5: it only shows the file names.
#pragma once
#include <string>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoReferenceFileList {

enum OperartionType : int {
  OperationNormal = 0,
  OperationLoad = 1,
  OperationDelete = 3,
  OperationRefresh = 4,
  OperationCompleted = 5,
};

class FileNameList : public Tl::Params::Group {
public:
  FileNameList();

  void GetParamAttrs(ZykElement* element);
  void UpdateFileNameList(zArrayList names);

  Tl::Params::Enum<OperartionType> operation{OperationRefresh};
  Tl::Params::Value<std::string> fileName{std::string("Configuration")};
  Tl::Params::Enum<unsigned int> flieList;
};

} // namespace TgIoReferenceFileList
