#include "TgIoSupport.h"
#include <vector>
#include <Tl/Exception.h>

namespace TgIo {

void ReportEngineMessage(ZykGlobalParams* gp) {
  if (gp == nullptr || ZykGlobalParams_HasErrorMessage(gp) <= 0) return;
  const int kind = ZykGlobalParams_HasErrorMessage(gp);
  const char* text = ZykGlobalParams_ErrorMessage(gp);
  switch (kind) {
  case 1: Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, "TlLogUserInfo", "%s", text); break;
  case 2: Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserWarning, "TlLogUserWarn", "%s", text); break;
  case 3: Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserError, "TlLogUserError", "%s", text); break;
  default: break;
  }
}

std::string BaseNameOf(const std::string& path, const char* origin) {
  // A base name is never longer than its path, so this buffer always fits.
  std::vector<char> buffer(path.size() + 1, '\0');
  TL_CHECK(zPath_BaseName(path.c_str(), buffer.data(), buffer.size()), origin);
  return std::string(buffer.data());
}

} // namespace TgIo
