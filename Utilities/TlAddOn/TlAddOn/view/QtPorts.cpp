#include "QtPorts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>

namespace TlAddOn {

QString QtFilter(const std::string& filter) {
  const size_t bar = filter.find('|');
  return QString::fromStdString(bar == std::string::npos ? filter : filter.substr(0, bar));
}

std::vector<std::string> QtPickers::OpenFiles(const FileDialogSpec& spec) {
  QFileDialog dialog(parent_);
  dialog.setFileMode(spec.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFilter(spec.filter));
  dialog.setDefaultSuffix(QString::fromStdString(spec.defaultExtension));
  const QString initial = QString::fromStdString(spec.initialPath);
  if (!initial.isEmpty()) {
    const QFileInfo info(initial);
    dialog.setDirectory(info.isDir() ? initial : info.absolutePath());
    if (!info.isDir()) dialog.selectFile(initial);
  }
  std::vector<std::string> chosen;
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
  return chosen;
}

std::optional<std::string> QtPickers::PickFolder(const std::string& title, const std::string& initialFolder) {
  const QString folder = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title),
                                                           QString::fromStdString(initialFolder));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

void QtMessageBoxes::Show(const std::string& text, BoxIcon icon) {
  QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, "TlAddOn",
                  QString::fromStdString(text), QMessageBox::Ok, parent_);
  box.exec();
}

bool QtMessageBoxes::AskYesNo(const std::string& text) {
  return QMessageBox::question(parent_, "TlAddOn", QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

ThreadExecutor::Post PostToDialogThread() {
  return [](Completion done) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
  };
}

} // namespace TlAddOn
