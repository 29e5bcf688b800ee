#include <windows.h>

#include "BoxwrightApp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  TlAddOn::CBoxwrightApp manager;
  manager.InitInstance();
  return 0;
}
