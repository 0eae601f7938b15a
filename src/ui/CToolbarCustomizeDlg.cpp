#include "ui/CToolbarCustomizeDlg.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "ui/CMainFrame.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {

QListWidgetItem* MakeItem(CMainFrame* frame, int id) {
  auto* item = new QListWidgetItem;
  item->setData(Qt::UserRole, id);
  if (id == 0) {
    item->setText(QStringLiteral("──────"));
  } else if (QAction* action = frame->CommandAction(id)) {
    item->setText(action->text());
    item->setIcon(action->icon());
  }
  return item;
}

}  // namespace

CToolbarCustomizeDlg::CToolbarCustomizeDlg(CMainFrame* frame) : QDialog(frame), frame_(frame) {
  setObjectName(QStringLiteral("CToolbarCustomizeDlg"));
  setWindowTitle(ids::Text(ids::kToolbarCustomizeTitle));
  toolbars_ = new QComboBox(this);
  toolbars_->setObjectName(QStringLiteral("toolbars"));
  available_ = new QListWidget(this);
  available_->setObjectName(QStringLiteral("available"));
  current_ = new QListWidget(this);
  current_->setObjectName(QStringLiteral("current"));
  for (int id : AvailableCommands()) available_->addItem(MakeItem(frame_, id));

  auto button = [this](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* add = button(tr("Add →"), "add");
  QPushButton* separator = button(tr("Separator →"), "separator");
  QPushButton* remove = button(tr("← Remove"), "remove");
  QPushButton* up = button(tr("Up"), "up");
  QPushButton* down = button(tr("Down"), "down");
  QPushButton* new_bar = button(tr("New toolbar..."), "newToolBar");
  delete_toolbar_ = button(tr("Delete toolbar"), "deleteToolBar");
  QPushButton* reset = button(tr("Reset"), "reset");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Toolbar:"), this), 0, 0);
  grid->addWidget(toolbars_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(tr("Commands:"), this), 1, 0);
  grid->addWidget(new QLabel(tr("Buttons of the toolbar:"), this), 1, 2);
  grid->addWidget(available_, 2, 0);
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(separator);
  middle->addWidget(remove);
  middle->addStretch();
  grid->addLayout(middle, 2, 1);
  grid->addWidget(current_, 2, 2);
  auto* right = new QVBoxLayout;
  right->addWidget(up);
  right->addWidget(down);
  right->addStretch();
  right->addWidget(new_bar);
  right->addWidget(delete_toolbar_);
  right->addWidget(reset);
  grid->addLayout(right, 2, 3);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(box);

  connect(add, &QPushButton::clicked, this, &CToolbarCustomizeDlg::AddSelected);
  connect(separator, &QPushButton::clicked, this, &CToolbarCustomizeDlg::AddSeparator);
  connect(remove, &QPushButton::clicked, this, &CToolbarCustomizeDlg::RemoveSelected);
  connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  connect(new_bar, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QString title =
        QInputDialog::getText(this, windowTitle(), tr("Toolbar name:"), QLineEdit::Normal, tr("Custom"), &ok);
    if (ok && !title.trimmed().isEmpty()) NewToolBar(title.trimmed());
  });
  connect(delete_toolbar_, &QPushButton::clicked, this, &CToolbarCustomizeDlg::DeleteToolBar);
  connect(reset, &QPushButton::clicked, this, &CToolbarCustomizeDlg::ResetToolBar);
  connect(toolbars_, &QComboBox::currentIndexChanged, this, &CToolbarCustomizeDlg::FillCurrent);
  connect(available_, &QListWidget::itemDoubleClicked, this, &CToolbarCustomizeDlg::AddSelected);
  FillToolBars();
}

std::vector<int> CToolbarCustomizeDlg::AvailableCommands() { return CMainFrame::CommandIds(); }

std::vector<int> CToolbarCustomizeDlg::ToolBarCommands(QToolBar* bar) {
  std::vector<int> out;
  for (QAction* action : bar->actions()) out.push_back(action->isSeparator() ? 0 : action->data().toInt());
  return out;
}

std::vector<int> CToolbarCustomizeDlg::ParseCommands(const QStringList& texts) {
  std::vector<int> out;
  const std::vector<int> known = AvailableCommands();
  for (const QString& text : texts) {
    bool ok = false;
    const int id = text.toInt(&ok);
    if (ok && (id == 0 || std::find(known.begin(), known.end(), id) != known.end())) out.push_back(id);
  }
  return out;
}

void CToolbarCustomizeDlg::SetToolBarCommands(CMainFrame* frame, QToolBar* bar, const std::vector<int>& commands) {
  // removeAction, not clear(): the retry-mode button is a widget the toolbar must not delete.
  for (QAction* action : bar->actions()) {
    bar->removeAction(action);
    if (action->isSeparator() && action->parent() == bar) action->deleteLater();
  }
  for (int id : commands) {
    if (id == 0) {
      bar->addSeparator();
    } else if (QAction* action = frame->ToolBarAction(bar, id)) {
      bar->addAction(action);
    }
  }
}

QToolBar* CToolbarCustomizeDlg::SelectedToolBar() const { return toolbars_->currentData().value<QToolBar*>(); }

void CToolbarCustomizeDlg::FillToolBars() {
  const QSignalBlocker blocker(toolbars_);
  toolbars_->clear();
  toolbars_->addItem(frame_->MainToolBar()->windowTitle(), QVariant::fromValue(frame_->MainToolBar()));
  for (QToolBar* bar : frame_->UserToolBars()) toolbars_->addItem(bar->windowTitle(), QVariant::fromValue(bar));
  FillCurrent();
}

void CToolbarCustomizeDlg::FillCurrent() {
  current_->clear();
  QToolBar* bar = SelectedToolBar();
  delete_toolbar_->setEnabled(bar && bar != frame_->MainToolBar());
  if (!bar) return;
  for (int id : ToolBarCommands(bar)) current_->addItem(MakeItem(frame_, id));
}

void CToolbarCustomizeDlg::Apply(const std::vector<int>& commands, int select_row) {
  QToolBar* bar = SelectedToolBar();
  if (!bar) return;
  SetToolBarCommands(frame_, bar, commands);
  FillCurrent();
  if (select_row >= 0 && select_row < current_->count()) current_->setCurrentRow(select_row);
}

void CToolbarCustomizeDlg::AddSelected() {
  QListWidgetItem* item = available_->currentItem();
  QToolBar* bar = SelectedToolBar();
  if (!item || !bar) return;
  std::vector<int> commands = ToolBarCommands(bar);
  const int id = item->data(Qt::UserRole).toInt();
  // A command appears once per toolbar: the same action cannot sit twice in one toolbar.
  if (std::find(commands.begin(), commands.end(), id) != commands.end()) return;
  const int at = current_->currentRow() < 0 ? static_cast<int>(commands.size()) : current_->currentRow() + 1;
  commands.insert(commands.begin() + at, id);
  Apply(commands, at);
}

void CToolbarCustomizeDlg::AddSeparator() {
  QToolBar* bar = SelectedToolBar();
  if (!bar) return;
  std::vector<int> commands = ToolBarCommands(bar);
  const int at = current_->currentRow() < 0 ? static_cast<int>(commands.size()) : current_->currentRow() + 1;
  commands.insert(commands.begin() + at, 0);
  Apply(commands, at);
}

void CToolbarCustomizeDlg::RemoveSelected() {
  const int row = current_->currentRow();
  QToolBar* bar = SelectedToolBar();
  if (!bar || row < 0) return;
  std::vector<int> commands = ToolBarCommands(bar);
  if (row >= static_cast<int>(commands.size())) return;
  commands.erase(commands.begin() + row);
  Apply(commands, std::min(row, static_cast<int>(commands.size()) - 1));
}

void CToolbarCustomizeDlg::MoveSelected(int delta) {
  const int row = current_->currentRow();
  QToolBar* bar = SelectedToolBar();
  if (!bar || row < 0) return;
  std::vector<int> commands = ToolBarCommands(bar);
  const int to = row + delta;
  if (to < 0 || to >= static_cast<int>(commands.size())) return;
  std::swap(commands[row], commands[to]);
  Apply(commands, to);
}

void CToolbarCustomizeDlg::NewToolBar(const QString& title) {
  QToolBar* bar = frame_->CreateUserToolBar(title);
  bar->show();
  FillToolBars();
  toolbars_->setCurrentIndex(toolbars_->count() - 1);
}

void CToolbarCustomizeDlg::DeleteToolBar() {
  QToolBar* bar = SelectedToolBar();
  if (!bar || bar == frame_->MainToolBar()) return;
  frame_->DeleteUserToolBar(bar);
  FillToolBars();
}

void CToolbarCustomizeDlg::ResetToolBar() {
  QToolBar* bar = SelectedToolBar();
  if (!bar) return;
  if (bar == frame_->MainToolBar())
    Apply(CMainFrame::DefaultToolBarCommands(), -1);
  else
    Apply({ids::ID_TOOLBAR_CUSTOMIZE}, -1);
}

}  // namespace orv
