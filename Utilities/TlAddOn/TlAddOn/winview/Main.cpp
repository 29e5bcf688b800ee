#include <windows.h>
#include <zApi/zProgram.h>

#include "BoxwrightApp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before any library is loaded: none from the current folder or PATH.
  zApi::StartProgram(0, nullptr);
  TlAddOn::CBoxwrightApp manager;
  manager.InitInstance();
  return manager.ExitCode();
}
