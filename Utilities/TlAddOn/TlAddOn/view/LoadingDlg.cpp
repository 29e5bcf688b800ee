#include "LoadingDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "DialogUnits.h"

namespace TlAddOn {

CLoadingDlg::CLoadingDlg(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setFixedSize(DialogUnits::Size(131, 135));
  setWindowOpacity(120.0 / 255.0);
  setAttribute(Qt::WA_ShowWithoutActivating);
  hide();
}

void CLoadingDlg::Step(const QPoint& centre) {
  frame_ = (frame_ + 1) % kFrames;
  move(centre - QPoint(width() / 2, height() / 2));
  if (isVisible()) update();
}

void CLoadingDlg::paintEvent(QPaintEvent*) {
  // Eight dots on a ring; the lit one walks round, one step per frame.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(40, 40, 40));
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double ring = std::min(width(), height()) * 0.32;
  const double dot = std::min(width(), height()) * 0.07;
  for (int i = 0; i < kFrames; ++i) {
    const double angle = 2.0 * M_PI * i / kFrames - M_PI / 2.0;
    const int age = (frame_ - i + kFrames) % kFrames;
    painter.setBrush(QColor::fromHsv(200, 40, 255 - age * 25));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre + QPointF(ring * std::cos(angle), ring * std::sin(angle)), dot, dot);
  }
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Boxwright 정보"));
  setFixedSize(DialogUnits::Size(170, 62));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardPixmap(QStyle::SP_ComputerIcon));
  row->addWidget(icon);
  row->addWidget(new QLabel(QString::fromUtf8("Boxwright, 버전 1.0"), this), 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QString::fromUtf8("확인"), QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

} // namespace TlAddOn
