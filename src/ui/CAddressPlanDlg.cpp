#include "ui/CAddressPlanDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/CKeyChangedDlg.h"

namespace orv {

namespace {

// The verdict of a row with a fault.
const QColor kFaultColour(0x8b, 0x00, 0x00);

}  // namespace

QString CAddressPlanDlg::Shown(const QString& text) { return CKeyChangedDlg::Shown(text); }

CAddressPlanDlg::CAddressPlanDlg(const QString& file_name, bool by_mac, std::vector<Row> rows, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("addressPlanDialog"));
  setWindowTitle(tr("Address plan"));
  setSizeGripEnabled(true);

  heading_ = new QLabel(tr("The address plan %1, row by row. Nothing has been sent. Rows with a fault are not sent: "
                           "remove them from the plan to apply the others.")
                            .arg(Shown(file_name)),
                        this);
  heading_->setObjectName(QStringLiteral("planHeading"));
  heading_->setTextFormat(Qt::PlainText);
  heading_->setWordWrap(true);

  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("planTable"));
  table_->setHorizontalHeaderLabels(
      {tr("Line"), by_mac ? tr("MAC") : tr("Serial"), tr("Camera"), tr("New settings"), tr("Verdict")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->installEventFilter(this);
  table_->setRowCount(static_cast<int>(rows_.size()));
  for (size_t k = 0; k < rows_.size(); ++k) {
    const Row& row = rows_[k];
    const int r = static_cast<int>(k);
    auto item = [&](int column, const QString& text) {
      auto* cell = new QTableWidgetItem(text);  // an item's text is never read as markup
      table_->setItem(r, column, cell);
      return cell;
    };
    item(kLine, QString::number(row.line))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item(kKey, Shown(row.key));
    item(kCamera, Shown(row.camera));
    item(kSetting, row.setting);
    QTableWidgetItem* verdict = item(kVerdict, Shown(row.verdict));
    if (row.fault) verdict->setForeground(kFaultColour);
    remaining_.push_back(k);
  }
  table_->resizeColumnsToContents();

  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("faultCount"));
  count_->setTextFormat(Qt::PlainText);

  remove_faulty_ = new QPushButton(tr("Remove rows with faults"), this);
  remove_faulty_->setObjectName(QStringLiteral("removeFaultyRows"));
  remove_faulty_->setAutoDefault(false);
  apply_ = new QPushButton(tr("Apply"), this);
  apply_->setObjectName(QStringLiteral("applyPlan"));
  apply_->setAutoDefault(false);
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancelPlan"));
  cancel_->setAutoDefault(false);
  connect(remove_faulty_, &QPushButton::clicked, this, &CAddressPlanDlg::RemoveFaultyRows);
  connect(apply_, &QPushButton::clicked, this, [this] {
    if (!remaining_.empty() && FaultCount() == 0) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove_faulty_);
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(table_, 1);
  layout->addWidget(count_);
  layout->addLayout(buttons);

  int width = 40;  // the frame and a scroll bar
  for (int c = 0; c < kColumns; ++c) width += table_->columnWidth(c);
  resize(std::clamp(width, 560, 1100), 420);
  Refresh();
  table_->setFocus();
}

std::vector<size_t> CAddressPlanDlg::Remaining() const { return remaining_; }

int CAddressPlanDlg::FaultCount() const {
  return static_cast<int>(
      std::count_if(remaining_.begin(), remaining_.end(), [this](size_t k) { return rows_[k].fault; }));
}

bool CAddressPlanDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      RemoveSelectedRows();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CAddressPlanDlg::RemoveSelectedRows() {
  std::vector<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(index.row());
  RemoveTableRows(std::move(rows));
}

void CAddressPlanDlg::RemoveFaultyRows() {
  std::vector<int> rows;
  for (size_t r = 0; r < remaining_.size(); ++r)
    if (rows_[remaining_[r]].fault) rows.push_back(static_cast<int>(r));
  RemoveTableRows(std::move(rows));
}

void CAddressPlanDlg::RemoveTableRows(std::vector<int> rows) {
  if (rows.empty()) return;
  // From the last up, so that the rows still to go keep their numbers.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int r : rows) {
    if (r < 0 || static_cast<size_t>(r) >= remaining_.size()) continue;
    table_->removeRow(r);
    remaining_.erase(remaining_.begin() + r);
  }
  Refresh();
}

void CAddressPlanDlg::Refresh() {
  const int faults = FaultCount();
  const int left = static_cast<int>(remaining_.size());
  if (left == 0)
    count_->setText(tr("No row is left in the plan."));
  else if (faults == 1)
    count_->setText(tr("1 row has a fault"));
  else if (faults > 1)
    count_->setText(tr("%1 rows have faults").arg(faults));
  else if (left == 1)
    count_->setText(tr("No fault: 1 camera gets its new settings"));
  else
    count_->setText(tr("No fault: %1 cameras get their new settings").arg(left));
  remove_faulty_->setEnabled(faults > 0);
  apply_->setEnabled(left > 0 && faults == 0);
}

}  // namespace orv
