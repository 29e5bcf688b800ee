#include <QApplication>

#include "BoxwrightApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TlAddOn::CBoxwrightApp manager;
  manager.InitInstance();
  return 0;
}
