/*
 * Two helpers that talk to the engine and runtime: one turns the engine's pending message into a
 * log entry, the other fetches a path's base name through the runtime.
 */
#include "TgIoSupport.h"
#include <vector>

namespace TgIo {

void ReportEngineMessage(ZykGlobalParams* gp) {
  // A null pointer or a kind of 0 or below logs nothing; kinds above 3 reach the default case and
  // are dropped as well.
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

zStatus BaseName(const std::string& path, std::string& out) {
  // A base name is never longer than its path, so this buffer always fits.
  std::vector<char> buffer(path.size() + 1, '\0');
  const zStatus status = zPath_BaseName(path.c_str(), buffer.data(), buffer.size());
  if (status == zOK) out = buffer.data();
  return status;
}

} // namespace TgIo
