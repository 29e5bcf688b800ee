/*
 * Builds the program's fixed-layout Qt dialog and mirrors into it the state kept by CBoxwrightDlg,
 * which it never changes itself. The constructor sets the font and creates every widget at
 * dialog-unit places. Attach must come next: it stores the dialog, routes each click, check,
 * selection and edit to one of its handlers, runs OnInitDialog and draws every part. From then on
 * the dialog calls Refresh for the part it changed, and the view copies that part over. While a
 * copy runs, `rendering_` is set, so changes the view makes itself are not reported back as user
 * actions.
 */
#include "BoxwrightView.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include "DialogUnits.h"

namespace TlAddOn {

// The shared palette is turned into Qt colours once, at static initialisation, for the view's own
// use.
const QColor BoxwrightView::kRed = QtColour(TlAddOn::kRed);
const QColor BoxwrightView::kGrey = QtColour(TlAddOn::kGrey);
const QColor BoxwrightView::kWhite = QtColour(TlAddOn::kWhite);
const QColor BoxwrightView::kBlack = QtColour(TlAddOn::kBlack);

namespace {

using DialogUnits::Rect;

// The version label reports double clicks.
class VersionLabel : public QLabel {
public:
  // The callback runs on every double click on the label.
  VersionLabel(const QString& text, QWidget* parent, std::function<void()> onDoubleClick)
      : QLabel(text, parent), onDoubleClick_(std::move(onDoubleClick)) {}

protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { onDoubleClick_(); }

private:
  std::function<void()> onDoubleClick_;
};

// Grid lines between the tool list's cells, on pixels of their own below the text: a line over the
// text's last pixel row would hide underscores.
class GridDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Each row gets two extra pixels of height; this is the room the grid lines in paint are drawn
  // on.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 2);
  }
  // The lines are drawn after the standard paint, so they lie over the cell's background. save and
  // restore keep the grey pen from leaking into later painting.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(QColor(220, 220, 220));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

// `uniformRows`: every row one line high. The log's rows are as high as their messages.
template <size_t N>
QTreeWidget* MakeList(QWidget* parent, const std::array<ColumnSpec, N>& columns, bool header, bool uniformRows = true) {
  // Builds a flat, read-only list that selects whole rows. Its columns, titles, alignment and
  // widths come from the spec array, so N columns always match the spec.
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(uniformRows);
  list->setColumnCount(static_cast<int>(N));
  list->setHeaderHidden(!header);
  // Qt's own sorting stays off. Row indexes are passed to the dialog as positions in its lists,
  // and header clicks go to OnToolListColumnClick instead.
  list->setSortingEnabled(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setExpandsOnDoubleClick(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  QStringList titles;
  for (const ColumnSpec& column : columns) titles << QString::fromUtf8(column.title);
  list->setHeaderLabels(titles);
  list->header()->setStretchLastSection(false);
  // With a minimum of 1, a narrow width from the specs is used as given rather than raised to the
  // header's default minimum.
  list->header()->setMinimumSectionSize(1);
  for (size_t c = 0; c < N; ++c) {
    const Qt::Alignment align = columns[c].align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
    list->headerItem()->setTextAlignment(static_cast<int>(c), align | Qt::AlignVCenter);
    // A column of width 0 holds data the user does not see.
    if (columns[c].width == 0)
      list->setColumnHidden(static_cast<int>(c), true);
    else
      list->setColumnWidth(static_cast<int>(c), columns[c].width);
  }
  return list;
}

// Writes text, alignment and both colours into every column of one row. The same colours apply
// across the whole row.
template <size_t N>
void SetCells(QTreeWidgetItem* item, const std::array<std::string, N>& cells, const std::array<ColumnSpec, N>& columns,
              const RowColours& colours) {
  const QColor text = QtColour(colours.text);
  const QColor background = QtColour(colours.background);
  for (size_t c = 0; c < N; ++c) {
    const int column = static_cast<int>(c);
    item->setText(column, QString::fromStdString(cells[c]));
    item->setTextAlignment(column, (columns[c].align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    item->setForeground(column, text);
    item->setBackground(column, background);
  }
}

// Makes the list hold exactly `count` items.
void Resize(QTreeWidget* list, size_t count) {
  while (static_cast<size_t>(list->topLevelItemCount()) > count) delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
  while (static_cast<size_t>(list->topLevelItemCount()) < count) list->addTopLevelItem(new QTreeWidgetItem);
}

// Without auto-default, a focused button does not become the dialog's default, so Enter does not
// press it.
QPushButton* Button(QWidget* parent, const char* text, QRect where) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setGeometry(where);
  button->setAutoDefault(false);
  return button;
}

// Path fields only show what the dialog sets; the user cannot type in them.
QLineEdit* ReadOnlyEdit(QWidget* parent, QRect where) {
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  edit->setGeometry(where);
  return edit;
}

QLabel* Label(QWidget* parent, const char* text, QRect where) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(where);
  // This font may run wider than the one the places were made for: a caption is never cut.
  if (label->sizeHint().width() > where.width()) label->resize(label->sizeHint().width(), where.height());
  return label;
}

} // namespace

// The title bar gets minimise and close but no maximise or help button.
BoxwrightView::BoxwrightView(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The font is set before Build, because Label compares each caption's size hint, measured in
  // this font, with its place.
  QFont font = this->font();
  font.setPointSize(9);
  setFont(font);
  // The dialog keeps its first size.
  setFixedSize(DialogUnits::Size(471, 342));
  Build();
}

// The firmware and folder fields share one place, as do their two "..." buttons and the injector
// and command fields. ShowControls shows one of each pair by the dialog's flags. The button group
// makes the two mode radios exclusive.
void BoxwrightView::Build() {
  Label(this, "Type:", Rect(7, 12, 66, 8));
  w_.firmwareRadio = new QRadioButton("Firmware", this);
  w_.firmwareRadio->setGeometry(Rect(76, 10, 68, 10));
  w_.folderRadio = new QRadioButton("PC Utilities 'TlPryx' folder", this);
  w_.folderRadio->setGeometry(Rect(156, 10, 132, 10));
  auto* modes = new QButtonGroup(this);
  modes->addButton(w_.firmwareRadio);
  modes->addButton(w_.folderRadio);
  w_.sourceCaption = Label(this, "TlPryx Firmware:", Rect(7, 29, 66, 8));
  w_.firmwareEdit = ReadOnlyEdit(this, Rect(76, 26, 178, 13));
  w_.folderEdit = ReadOnlyEdit(this, Rect(76, 26, 178, 13));
  w_.loadFirmware = Button(this, "...", Rect(259, 26, 26, 13));
  w_.loadFolder = Button(this, "...", Rect(259, 26, 26, 13));
  Label(this, "Version:", Rect(343, 29, 59, 8));
  // dlg_ is checked because a double click can arrive before Attach.
  w_.versionLabel = new VersionLabel("Static", this, [this] {
    if (dlg_) dlg_->OnStnDblClickVersion();
  });
  w_.versionLabel->setGeometry(Rect(405, 29, 58, 8));
  w_.addPackages = Button(this, "Add Tool Packages...", Rect(6, 46, 77, 13));
  w_.selectZykUtil = Button(this, "ZykUtil", Rect(98, 46, 33, 13));
  w_.injectorEdit = ReadOnlyEdit(this, Rect(132, 46, 167, 12));
  w_.commandEdit = ReadOnlyEdit(this, Rect(132, 46, 167, 12));
  w_.remove = Button(this, "Remove", Rect(433, 46, 31, 13));
  w_.tools = MakeList(this, kToolColumnSpecs, true);
  w_.tools->setGeometry(Rect(7, 61, 309, 143));
  w_.tools->setItemDelegate(new GridDelegate(w_.tools));
  w_.tools->header()->setSectionsClickable(true);
  Label(this, "Ext. Dependency List", Rect(320, 48, 70, 8));
  w_.dependencies = MakeList(this, kDependencyColumnSpecs, true);
  w_.dependencies->setGeometry(Rect(317, 61, 147, 143));
  w_.prefixCaption = Label(this, "Output File Prefix:", Rect(7, 210, 59, 8));
  w_.prefixEdit = new QLineEdit(this);
  w_.prefixEdit->setGeometry(Rect(76, 207, 81, 14));
  w_.run = Button(this, "Run", Rect(414, 207, 50, 16));
  Label(this, "Log", Rect(7, 228, 59, 8));
  w_.log = MakeList(this, kLogColumnSpecs, false, false);
  w_.log->setGeometry(Rect(7, 240, 457, 74));
  w_.clearLog = Button(this, "Clear Log", Rect(7, 316, 50, 16));
  w_.reset = Button(this, "Reset", Rect(59, 316, 50, 16));
  w_.close = Button(this, "Close", Rect(414, 316, 50, 16));
  // The busy indicator is a child of the dialog and starts hidden until a Busy refresh shows it.
  w_.busy = new CLoadingDlg(this);

  // The busy frames turn on a GUI timer, shown or not, as long as the dialog lives.
  animation_.setInterval(50);
  // Every 50 ms the indicator is stepped with the current dialog centre, so it follows the window
  // as well.
  connect(&animation_, &QTimer::timeout, this, [this] { w_.busy->Step(DialogCentre()); });
  animation_.start();
}

// Stores the dialog before anything else, since Refresh does nothing while dlg_ is null. Every
// handler it connects calls straight into the dialog.
void BoxwrightView::Attach(CBoxwrightDlg& dlg) {
  dlg_ = &dlg;
  CBoxwrightDlg* d = &dlg;
  connect(w_.addPackages, &QPushButton::clicked, this, [d] { d->OnBnClickedAddToolPackages(); });
  connect(w_.run, &QPushButton::clicked, this, [d] { d->OnBnClickedRun(); });
  connect(w_.clearLog, &QPushButton::clicked, this, [d] { d->OnBnClickedClearLog(); });
  connect(w_.loadFirmware, &QPushButton::clicked, this, [d] { d->OnBnClickedLoadSource(); });
  connect(w_.loadFolder, &QPushButton::clicked, this, [d] { d->OnBnClickedLoadSource(); });
  connect(w_.reset, &QPushButton::clicked, this, [d] { d->OnBnClickedReset(); });
  connect(w_.remove, &QPushButton::clicked, this, [d] { d->OnBnClickedRemove(); });
  connect(w_.close, &QPushButton::clicked, this, [d] { d->OnBnClickedClose(); });
  connect(w_.selectZykUtil, &QPushButton::clicked, this, [d] { d->OnBnClickedSelectZykUtil(); });
  // These lambdas read dlg_, which is already set, so they reach the same dialog as the ones that
  // capture d.
  connect(w_.firmwareRadio, &QRadioButton::clicked, this, [this] { dlg_->OnBnClickedFirmwareMode(); });
  connect(w_.folderRadio, &QRadioButton::clicked, this, [this] { dlg_->OnBnClickedFolderMode(); });
  connect(w_.prefixEdit, &QLineEdit::textEdited, this, [this](const QString& text) { dlg_->SetPrefixText(text.toStdString()); });

  QTreeWidget* tools = w_.tools;
  // setCheckState in ShowTools also emits itemChanged; the rendering_ test drops those echoes.
  // Changes to any column other than the check column are ignored too.
  connect(tools, &QTreeWidget::itemChanged, this, [this, tools](QTreeWidgetItem* item, int column) {
    if (rendering_ || column != kToolCheck) return;
    dlg_->OnToolListCheck(tools->indexOfTopLevelItem(item), item->checkState(kToolCheck) == Qt::Checked);
  });
  // Selected rows are reported as indexes sorted ascending. For example, a selection made as rows
  // 5 then 2 arrives as {2, 5}.
  connect(tools, &QTreeWidget::itemSelectionChanged, this, [this, tools] {
    if (rendering_) return;
    std::vector<int> rows;
    for (QTreeWidgetItem* item : tools->selectedItems()) rows.push_back(tools->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    dlg_->OnToolListSelect(rows);
  });
  // A click reports only the row. A double click also passes the column, so the dialog can act on
  // the cell.
  connect(tools, &QTreeWidget::itemClicked, this, [this, tools](QTreeWidgetItem* item, int) {
    dlg_->OnToolListClick(tools->indexOfTopLevelItem(item));
  });
  connect(tools, &QTreeWidget::itemDoubleClicked, this, [this, tools](QTreeWidgetItem* item, int column) {
    dlg_->OnToolListDoubleClick(tools->indexOfTopLevelItem(item), column);
  });
  connect(tools->header(), &QHeaderView::sectionClicked, this, [this](int column) { dlg_->OnToolListColumnClick(column); });

  // OnInitDialog runs after every signal is connected. The four refreshes then draw all parts
  // except Busy, which stays hidden.
  dlg.OnInitDialog();
  Refresh(ViewPart::Controls);
  Refresh(ViewPart::ToolList);
  Refresh(ViewPart::DependencyList);
  Refresh(ViewPart::Log);
  tools->setFocus();
}

// Copies one part of the dialog's state into the widgets. rendering_ stays true while it does, so
// signal handlers can tell the view's own changes from the user's.
void BoxwrightView::Refresh(ViewPart part) {
  if (!dlg_) return;
  rendering_ = true;
  switch (part) {
  case ViewPart::Controls:
    ShowControls();
    break;
  case ViewPart::ToolList:
    ShowTools();
    break;
  case ViewPart::DependencyList:
    ShowDependencies();
    break;
  case ViewPart::Log:
    ShowLog();
    break;
  case ViewPart::Busy:
    // Visibility follows busyShown. When shown, one step at once puts it at the centre without
    // waiting for the timer.
    w_.busy->setVisible(dlg_->Controls().busyShown);
    if (w_.busy->isVisible()) w_.busy->Step(DialogCentre());
    break;
  }
  rendering_ = false;
}

void BoxwrightView::ShowControls() {
  const DialogControls& c = dlg_->Controls();
  setWindowTitle(QString::fromStdString(c.title));
  w_.firmwareRadio->setChecked(c.firmwareRadio);
  w_.folderRadio->setChecked(c.folderRadio);
  w_.sourceCaption->setText(QString::fromStdString(c.sourceCaption));
  w_.firmwareEdit->setText(QString::fromStdString(c.firmwareEdit));
  w_.folderEdit->setText(QString::fromStdString(c.folderEdit));
  w_.versionLabel->setText(QString::fromStdString(c.versionLabel));
  w_.injectorEdit->setText(QString::fromStdString(c.injectorEdit));
  w_.commandEdit->setText(QString::fromStdString(c.commandEdit));
  // The prefix is written only when it differs from what the field holds. An echo of the user's
  // own typing therefore does not reset the text and cursor.
  if (w_.prefixEdit->text().toStdString() != c.prefixEdit) w_.prefixEdit->setText(QString::fromStdString(c.prefixEdit));
  w_.firmwareEdit->setVisible(c.showFirmwareEdit);
  w_.folderEdit->setVisible(c.showFolderEdit);
  w_.loadFirmware->setVisible(c.showFirmwareButton);
  w_.loadFolder->setVisible(c.showFolderButton);
  w_.prefixEdit->setVisible(c.showPrefix);
  w_.prefixCaption->setVisible(c.showPrefix);
  w_.selectZykUtil->setVisible(c.showSelectZykUtil);
  w_.injectorEdit->setVisible(c.showInjectorEdit);
  w_.commandEdit->setVisible(c.showCommandEdit);
  w_.remove->setVisible(c.showRemove);
  // The controls listed in kControlsOffWhileWorking are enabled or disabled together. When the Run
  // button's state flips, focus goes back to the tool list.
  const bool wasEnabled = w_.run->isEnabled();
  for (ControlId id : kControlsOffWhileWorking) ById(id)->setEnabled(c.buttonsEnabled);
  if (wasEnabled != c.buttonsEnabled) w_.tools->setFocus();
}

// Maps a control id to its widget; any other id gives null.
QWidget* BoxwrightView::ById(ControlId id) const {
  switch (id) {
  case kIdLoadFirmware: return w_.loadFirmware;
  case kIdLoadFolder: return w_.loadFolder;
  case kIdFirmwareMode: return w_.firmwareRadio;
  case kIdFolderMode: return w_.folderRadio;
  case kIdAddPackages: return w_.addPackages;
  case kIdSelectZykUtil: return w_.selectZykUtil;
  case kIdRemove: return w_.remove;
  case kIdRun: return w_.run;
  case kIdReset: return w_.reset;
  case kIdClose: return w_.close;
  case kIdInjectorPath: return w_.injectorEdit;
  case kIdToolList: return w_.tools;
  case kIdFirmwarePath: return w_.firmwareEdit;
  case kIdFolderPath: return w_.folderEdit;
  case kIdLogList: return w_.log;
  case kIdClearLog: return w_.clearLog;
  case kIdCommand: return w_.commandEdit;
  case kIdDependencyList: return w_.dependencies;
  case kIdVersion: return w_.versionLabel;
  case kIdPrefix: return w_.prefixEdit;
  case kIdSourceCaption: return w_.sourceCaption;
  case kIdPrefixCaption: return w_.prefixCaption;
  default: return nullptr;
  }
}

// Resize reuses existing items, so only the difference in count is created or deleted. Flags are
// set again on every pass, which keeps each row checkable.
void BoxwrightView::ShowTools() {
  const std::vector<ToolItem>& tools = dlg_->Tools();
  Resize(w_.tools, tools.size());
  for (size_t i = 0; i < tools.size(); ++i) {
    const ToolItem& tool = tools[i];
    QTreeWidgetItem* item = w_.tools->topLevelItem(static_cast<int>(i));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    SetCells(item, tool.col, kToolColumnSpecs, ToolRowColours(tool));
    item->setCheckState(kToolCheck, tool.checked ? Qt::Checked : Qt::Unchecked);
    item->setSelected(tool.selected);
    // NoUpdate moves the current-item marker without touching the selection that setSelected just
    // set.
    if (tool.focused) w_.tools->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
}

// Row colours depend on the dialog's selected tool id, so a change of tool selection needs a
// DependencyList refresh as well.
void BoxwrightView::ShowDependencies() {
  const std::vector<DependencyItem>& deps = dlg_->Dependencies();
  Resize(w_.dependencies, deps.size());
  for (size_t i = 0; i < deps.size(); ++i)
    SetCells(w_.dependencies->topLevelItem(static_cast<int>(i)), deps[i].col, kDependencyColumnSpecs,
             DependencyRowColours(deps[i], dlg_->SelectedToolId()));
}

// Rows take their heights from their messages, because MakeList was called with uniformRows false.
void BoxwrightView::ShowLog() {
  const std::vector<LogItem>& log = dlg_->Log();
  Resize(w_.log, log.size());
  for (size_t i = 0; i < log.size(); ++i) {
    QTreeWidgetItem* item = w_.log->topLevelItem(static_cast<int>(i));
    SetCells(item, log[i].col, kLogColumnSpecs, LogRowColours(log[i]));
    // The injector's lines can run wider than the column: the whole text is one hover away.
    item->setToolTip(kLogText, QString::fromStdString(log[i].col[kLogText]));
  }
  // repaint draws the log at once rather than waiting for the event loop.
  w_.log->repaint();
}

// Calls the base reject directly, so it does not loop back through the override below into
// OnBnClickedClose.
void BoxwrightView::EndDialog() { QDialog::reject(); }

void BoxwrightView::reject() {
  // Esc and the window's close box take the Close button's way.
  if (dlg_) dlg_->OnBnClickedClose();
  else QDialog::reject();
}

// frameGeometry includes the window frame, so this is the centre of the whole window on screen.
QPoint BoxwrightView::DialogCentre() const { return frameGeometry().center(); }

// While the indicator is visible, it is re-centred on each move by half its own width and height.
// For example, a 64-pixel indicator is placed 32 pixels left of and above the centre.
void BoxwrightView::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (w_.busy->isVisible()) w_.busy->move(DialogCentre() - QPoint(w_.busy->width() / 2, w_.busy->height() / 2));
}

// Right-clicking anywhere the child widgets do not take the event opens this menu. Choosing its
// item runs the about box modally.
void BoxwrightView::contextMenuEvent(QContextMenuEvent* event) {
  // The about item; this toolkit offers no system menu to carry it.
  QMenu menu(this);
  QAction* about = menu.addAction("TlAddOn About(&A)...");
  if (menu.exec(event->globalPos()) == about) {
    CAboutDlg box(this);
    box.exec();
  }
}

} // namespace TlAddOn
