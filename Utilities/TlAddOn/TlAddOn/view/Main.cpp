#include <QApplication>
#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoxwrightApp.h"

namespace {

// Qt ends a program that finds no display with an abort and the advice to reinstall it. Its messages
// while the application starts are held here; a fatal one becomes what is missing and a status.
std::string startNotes; // Qt's own reasons, "; " between them
std::string startLines; // the same as Qt would have shown them

// The platform plug-in Qt tried: named in its message, else as the user chose it, else Qt's default.
std::string PluginTried(const std::string& notes) {
  const char* marker = "platform plugin \"";
  if (const size_t at = notes.find(marker); at != std::string::npos) {
    const size_t begin = at + std::strlen(marker), end = notes.find('"', begin);
    if (end != std::string::npos) return notes.substr(begin, end - begin);
  }
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  return chosen.isEmpty() ? std::string("the default") : chosen.toStdString();
}

void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  std::string text = message.toStdString();
  if (type != QtFatalMsg) {
    // Kept for the report, shown as Qt shows them once the start went well.
    startNotes += (startNotes.empty() ? "" : "; ") + text;
    startLines += qFormatLogMessage(type, context, message).toStdString() + "\n";
    return;
  }
  // Qt's closing advice is not ours: what it says before it is the reason.
  if (const size_t advice = text.find(" Reinstalling"); advice != std::string::npos) text.erase(advice);
  const std::string reasons = startNotes.empty() ? text : startNotes + "; " + text;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr,
               "TlAddOn cannot show its dialog: no display to show it on through Qt's platform plug-in \"%s\" "
               "(DISPLAY %s, WAYLAND_DISPLAY %s); it needs a desktop. Qt says: %s\n",
               PluginTried(reasons).c_str(), display && *display ? display : "not set",
               wayland && *wayland ? wayland : "not set", reasons.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
  const QtMessageHandler previous = qInstallMessageHandler(StartMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  std::fputs(startLines.c_str(), stderr);
  TlAddOn::CBoxwrightApp manager;
  manager.InitInstance();
  return 0;
}
