// The Qt side of the manager's ports: file and folder pickers, message boxes, and posting a
// completion to the dialog thread.
#pragma once
#include <QWidget>

#include "Ports.h"
#include "SystemPorts.h"

namespace TlAddOn {

class QtPickers : public Pickers {
public:
  explicit QtPickers(QWidget*& parent) : parent_(parent) {}
  std::vector<std::string> OpenFiles(const FileDialogSpec& spec) override;
  std::optional<std::string> PickFolder(const std::string& title, const std::string& initialFolder) override;

private:
  QWidget*& parent_;
};

class QtMessageBoxes : public MessageBoxes {
public:
  explicit QtMessageBoxes(QWidget*& parent) : parent_(parent) {}
  void Show(const std::string& text, BoxIcon icon) override;
  bool AskYesNo(const std::string& text) override;

private:
  QWidget*& parent_;
};

// Hands a completion to the application's event loop, which runs on the dialog thread.
ThreadExecutor::Post PostToDialogThread();

// "Text (*.ext)|*.ext||" as a Qt name filter "Text (*.ext)".
QString QtFilter(const std::string& filter);

} // namespace TlAddOn
