// The busy animation: a see-through pop-up without caption, eight frames shown in turn, kept over
// the centre of the main dialog. A GUI timer drives it, so it never touches a widget off the dialog
// thread.
#pragma once
#include <QDialog>
#include <QTimer>

namespace TlAddOn {

class CLoadingDlg : public QWidget {
public:
  explicit CLoadingDlg(QWidget* owner);
  static constexpr int kFrames = 8;
  int Frame() const { return frame_; }
  // Shows the next frame and moves the pop-up so that its centre is `centre` (global coordinates).
  void Step(const QPoint& centre);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int frame_ = 0;
};

// The about box.
class CAboutDlg : public QDialog {
public:
  explicit CAboutDlg(QWidget* parent);
};

} // namespace TlAddOn
