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

// The platform plug-ins Qt tried, as its messages name them ("xcb", or "wayland", "xcb"), else as the
// user chose one, else Qt's default.
std::string PluginsTried(const std::string& notes) {
  const std::string marker = "platform plugin \"";
  std::string names;
  int count = 0;
  for (size_t at = notes.find(marker); at != std::string::npos; at = notes.find(marker, at + 1)) {
    const size_t begin = at + marker.size(), end = notes.find('"', begin);
    if (end == std::string::npos) break;
    std::string name(1, '"'); // piece by piece: GCC 12 misreads "\"" + std::string&& (-Wrestrict)
    name.append(notes, begin, end - begin).push_back('"');
    if (names.find(name) != std::string::npos) continue;
    names += (count++ ? ", " : "") + name;
  }
  if (count == 0) {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty()) return "platform plug-in (Qt's default)";
    std::string name = "platform plug-in \"";
    name.append(chosen.toStdString()).push_back('"');
    return name;
  }
  return (count == 1 ? "platform plug-in " : "platform plug-ins ") + names;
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
               "TlAddOn cannot show its dialog: no display to show it on through Qt's %s (DISPLAY %s, "
               "WAYLAND_DISPLAY %s); it needs a desktop. Qt says: %s\n",
               PluginsTried(reasons).c_str(), display && *display ? display : "not set",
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
