// The Windows side of the manager's ports: the system's file and folder pickers and message boxes,
// owned by the dialog. Paths come back in UTF-8 with '/' between names, as the core keeps them.
#pragma once
#include <windows.h>

#include "Ports.h"

namespace TlAddOn {

class BoxwrightWindow;

class WinPickers : public Pickers {
public:
  explicit WinPickers(const BoxwrightWindow& owner) : owner_(owner) {}
  std::vector<std::string> OpenFiles(const FileDialogSpec& spec) override;
  std::optional<std::string> PickFolder(const std::string& title, const std::string& initialFolder) override;

private:
  const BoxwrightWindow& owner_;
};

class WinMessageBoxes : public MessageBoxes {
public:
  explicit WinMessageBoxes(const BoxwrightWindow& owner) : owner_(owner) {}
  void Show(const std::string& text, BoxIcon icon) override;
  bool AskYesNo(const std::string& text) override;

private:
  const BoxwrightWindow& owner_;
};

// "Text (*.ext)|*.ext||" as the file dialog takes it: the same pairs, each part ended by a NUL.
std::wstring WinFilter(const std::string& filter);
// What the file dialog returns in its buffer: one full path, or with several files the folder and
// then each file's name; each ended by a NUL, the last by two.
std::vector<std::string> ChosenFiles(const std::wstring& buffer);

} // namespace TlAddOn
