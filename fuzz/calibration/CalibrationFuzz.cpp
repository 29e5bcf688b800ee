// Calibration files of the external file list on any bytes: the first byte picks the reader (a
// ".tgcal" load, a CMM import, a CSV import), the rest is the file. Each ends in a status and an
// engine message, never a crash.
#include <cstdlib>
#include <string>

#include "../EngineElement.h"
#include "../FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] % 3;
  static const char* const kNames[] = {"body.tgcal", "body.cmm", "body.csv"};
  const std::string path = ZykFuzz::WriteInput(kNames[reader], data + 1, size - 1).string();
  ZykElement* element = ZykFuzz::EngineElement();
  const zStatus status = reader == 0 ? ZykElement_LoadCalibrationParams(element, path.c_str())
                                     : ZykElement_ImportCalibrationParams(element, path.c_str(), reader == 1 ? 64 : 128);
  const int message = ZykGlobalParams_HasErrorMessage(ZykElement_GlobalParams(element));
  if (message != (status == zOK ? ZYK_MESSAGE_INFO : ZYK_MESSAGE_ERROR)) std::abort();
  return 0;
}
