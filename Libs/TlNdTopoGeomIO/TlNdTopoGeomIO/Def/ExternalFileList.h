// The external-file list over the engine's input-file slot 0: meshes, images and calibration files.
#pragma once
#include <string>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include "ImageColor.h"

namespace TgIoExternalFileList {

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
  bool UpdateParamAttrs(ZykElement* element);
  void SetParamAttrs(ZykElement* element);
  void UpdateFileNameList(zArrayList names);

  Tl::Params::Enum<OperartionType> operation{OperationRefresh};
  Tl::Params::Enum<unsigned int> flieList;
  TgIoImageColor::ColorCoding colorCoding;
  Tl::Params::Value<std::string> fileName;
  Tl::Params::Value<double> imageZoom{1.0};
  Tl::Params::Value<double> scalingFactor{1.0};

private:
  enum Rescaling : int { RescalingNone = 0, RescalingFactor = 1, RescalingZoom = 2 };

  void ResetOperation();
  // No file selected: after a delete, a refresh or a change of folder.
  void ForgetSelection();
  // The Load branch: -1 when the load failed (the update ends at once), else 1 or 0 for ok.
  int Load(ZykElement* element);

  int selectedFile_ = -1;
  bool completed_ = false;
  int rescaling_ = RescalingNone; // set by a Load, handed to the engine at the end of the same update
};

} // namespace TgIoExternalFileList
