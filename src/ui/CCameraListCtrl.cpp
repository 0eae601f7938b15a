#include "ui/CCameraListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <array>

#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/CameraListModel.h"
#include "ui/CommandTarget.h"
#include "ui/DesktopServices.h"
#include "ui/ResourceIds.h"
#include "ui/SnapshotImages.h"

namespace orv {

namespace {
constexpr int kResultColumn = CameraListModel::kResultColumn;
constexpr std::array<int, CameraListModel::kListColumnCount> kColumnWidths = {100, 100, 130, 60,  70,  120, 80,
                                                                              110, 150, 180, 110, 220, 110, 104};
// The snapshot cells: a thumbnail as the camera took it, never tinted by the selection's
// colour (which only paints around it); the words of a cell without one as any cell's.
class ThumbnailDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.typeId() != QMetaType::QPixmap) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.icon = QIcon();
    panel.text.clear();
    QStyle* style = panel.widget ? panel.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, panel.widget);
    const QPixmap pixmap = decoration.value<QPixmap>();
    QRect place(QPoint(0, 0), pixmap.size() / pixmap.devicePixelRatio());
    place.moveCenter(option.rect.center());
    painter->drawPixmap(place, pixmap);
  }
};

}  // namespace

CCameraListCtrl::CCameraListCtrl(QWidget* parent) : QTableView(parent), model_(new CameraListModel(this)) {
  setObjectName(orv::ids::ControlName(orv::ids::IDC_CAMERA_LIST));
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);  // the header click goes through our own comparison
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont bold = header->font();
  bold.setWeight(QFont::Bold);
  header->setFont(bold);
  for (int column = 0; column < CameraListModel::kListColumnCount; ++column) {
    setColumnWidth(column, FirstWidth(column));
  }
  // The thumbnails stand first, beside the address, and only while snapshots are on.
  header->moveSection(header->visualIndex(CameraListModel::kSnapshotColumn), 0);
  setItemDelegateForColumn(CameraListModel::kSnapshotColumn, new ThumbnailDelegate(this));
  SetSnapshotColumnShown(false);
  connect(header, &QHeaderView::sectionClicked, this, &CCameraListCtrl::OnHeaderClicked);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection&, const QItemSelection&) { Q_EMIT SelectionChanged(); });
}

CCameraListCtrl::~CCameraListCtrl() { DestroyBars(); }

bool CCameraListCtrl::InsertCamera(orv::CameraRecord* record) { return model_->Append(record); }

void CCameraListCtrl::UpdateCamera(const orv::CameraRecord* record) { model_->Refresh(record); }

void CCameraListCtrl::DeleteAllRows() {
  DestroyBars();
  busy_.clear();
  model_->RemoveAll();
}

int CCameraListCtrl::RowCount() const { return model_->CameraRowCount(); }

void CCameraListCtrl::ShowComparison(
    const std::unordered_map<const orv::CameraRecord*, CameraListModel::RowComparison>& marks,
    std::vector<CameraListModel::GoneCamera> gone) {
  model_->SetComparison(marks, std::move(gone));
}

void CCameraListCtrl::ClearComparison() { model_->ClearComparison(); }

bool CCameraListCtrl::HasComparison() const { return model_->HasComparison(); }

int CCameraListCtrl::GoneRowCount() const { return model_->GoneRowCount(); }

orv::CameraRecord* CCameraListCtrl::RecordAt(int row) const { return model_->RecordAt(row); }

int CCameraListCtrl::RowOf(const orv::CameraRecord* record) const { return model_->RowOf(record); }

QString CCameraListCtrl::CellText(int row, int column) const { return model_->CellText(row, column); }

void CCameraListCtrl::SetResultText(const orv::CameraRecord* record, const QString& text, bool short_of_asked) {
  model_->SetResultText(model_->RowOf(record), text, short_of_asked);
}

void CCameraListCtrl::SetCheckText(const orv::CameraRecord* record, const QString& text) {
  model_->SetCheckText(model_->RowOf(record), text);
}

void CCameraListCtrl::SetCheckColumnShown(bool shown) { setColumnHidden(CameraListModel::kCheckColumn, !shown); }

void CCameraListCtrl::SetSnapshotColumnShown(bool shown) {
  const bool was_shown = !isColumnHidden(CameraListModel::kSnapshotColumn);
  setColumnHidden(CameraListModel::kSnapshotColumn, !shown);
  // The column comes in at the left edge: in view, wherever the list was scrolled to.
  if (shown && !was_shown) horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
  // A row as tall as a thumbnail while they show, else as tall as its text.
  const int text_height = fontMetrics().height() + 6;
  verticalHeader()->setDefaultSectionSize(shown ? std::max(text_height, kSnapshotThumbnailSize.height() + 4)
                                                : text_height);
}

bool CCameraListCtrl::SnapshotColumnShown() const { return !isColumnHidden(CameraListModel::kSnapshotColumn); }

void CCameraListCtrl::SetSnapshot(const orv::CameraRecord* record, CameraListModel::RowSnapshot snapshot) {
  model_->SetSnapshot(model_->RowOf(record), std::move(snapshot));
}

const CameraListModel::RowSnapshot* CCameraListCtrl::SnapshotOf(const orv::CameraRecord* record) const {
  return model_->SnapshotAt(model_->RowOf(record));
}

void CCameraListCtrl::SetBusy(const orv::CameraRecord* record, bool busy) {
  if (busy)
    busy_.insert(record);
  else
    busy_.erase(record);
}

bool CCameraListCtrl::IsBusy(const orv::CameraRecord* record) const { return busy_.count(record) != 0; }

void CCameraListCtrl::ClearCommandResults() {
  for (int row = 0; row < model_->CameraRowCount(); ++row) {
    orv::CameraRecord* record = model_->RecordAt(row);
    if (IsBusy(record)) continue;  // another batch's camera: its command or check still runs
    if (CBCGPProgressCtrlEx* bar = ProgressBarFor(record)) {
      bar->KillTimer1();
      bar->SetMarquee(false);
      bar->SetPos(0);
    }
    model_->SetResultText(row, QString());
    model_->SetCheckText(row, QString());
  }
  RefreshProgressBars();
}

void CCameraListCtrl::RefreshProgressBars() {
  for (auto& [record, bar] : bars_) {
    if (bar) bar->setVisible(IsBusy(record));
  }
  const QRect cells = ResultCellsUnion();
  if (!cells.isEmpty()) viewport()->update(cells);
}

QRect CCameraListCtrl::ResultCellsUnion() const {
  if (model_->rowCount() == 0) return {};
  const int x = columnViewportPosition(kResultColumn);
  return QRect(x, 0, columnWidth(kResultColumn), viewport()->height()).intersected(viewport()->rect());
}

CBCGPProgressCtrlEx* CCameraListCtrl::ProgressBarFor(const orv::CameraRecord* record) const {
  const auto it = bars_.find(record);
  return it == bars_.end() ? nullptr : it->second.data();
}

void CCameraListCtrl::SelectAllRows() {
  const int rows = model_->CameraRowCount();
  if (rows == 0) return;
  selectionModel()->select(
      QItemSelection(model_->index(0, 0), model_->index(rows - 1, CameraListModel::kListColumnCount - 1)),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<orv::CameraRecord*> CCameraListCtrl::SelectedRecords() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  std::vector<orv::CameraRecord*> records;
  records.reserve(rows.size());
  for (int row : rows) {
    if (orv::CameraRecord* record = model_->RecordAt(row)) records.push_back(record);
  }
  return records;
}

int CCameraListCtrl::SelectedCount() const {
  int count = 0;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    if (index.row() < model_->CameraRowCount()) ++count;
  return count;
}

int CCameraListCtrl::CompareCameras(const orv::CameraRecord* a, const orv::CameraRecord* b, int column) const {
  const int row_a = model_->RowOf(a);
  const int row_b = model_->RowOf(b);
  if (row_a < 0 || row_b < 0) return 0;
  return model_->CompareRows(row_a, row_b, column);
}

void CCameraListCtrl::Sort(int column, bool ascending) {
  if (column < 0 || column >= CameraListModel::kListColumnCount) return;
  model_->SortRows(column, ascending);
  sort_column_ = column;
  sort_ascending_ = ascending;
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CCameraListCtrl::OnHeaderClicked(int column) { Sort(column, !(sort_column_ == column && sort_ascending_)); }

void CCameraListCtrl::ShowColumn(int column) {
  if (column < 0 || column >= orv::kColumnCount) return;
  QScrollBar* bar = horizontalScrollBar();
  const int left = horizontalHeader()->sectionPosition(column);
  const int right = left + columnWidth(column);
  const int shown = viewport()->width();
  int value = bar->value();
  if (right > value + shown) value = right - shown;
  if (left < value) value = left;
  bar->setValue(value);
}

void CCameraListCtrl::WidenCutColumns() {
  bool widened = false;
  for (int column = 0; column < model_->columnCount(); ++column) {
    if (isColumnHidden(column)) continue;
    const int needed = sizeHintForColumn(column);  // the shown rows' cells
    if (needed > columnWidth(column)) {
      setColumnWidth(column, needed);
      widened = true;
    }
  }
  // The scroll range follows at once, not at the next layout: a column brought into view
  // right after (ShowColumn, scrollTo) must not be held at the old range's end.
  if (widened) updateGeometries();
}

int CCameraListCtrl::HeaderNeed(int column) const {
  const QHeaderView* header = horizontalHeader();
  const QString text = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  QStyleOptionHeader option;
  option.initFrom(header);
  option.state |= QStyle::State_Horizontal;
  option.orientation = Qt::Horizontal;
  option.sortIndicator = QStyleOptionHeader::SortDown;
  option.text = text;
  QStyle* style = header->style();
  const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
  // Styles place the arrow in a box of the mark's size or of half the header's height.
  const int mark =
      std::max(style->pixelMetric(QStyle::PM_HeaderMarkSize, &option, header), header->sizeHint().height() / 2);
  // A margin each side of the text, and one each side of the arrow.
  return header->fontMetrics().horizontalAdvance(text) + 4 * margin + mark;
}

int CCameraListCtrl::LeastWidth(int column) const {
  // A thumbnail is never cut.
  return column == CameraListModel::kSnapshotColumn ? FirstWidth(column) : HeaderNeed(column);
}

int CCameraListCtrl::FirstWidth(int column) const {
  return std::max(kColumnWidths[static_cast<size_t>(column)], HeaderNeed(column));
}

void CCameraListCtrl::FitFirstWidths() {
  const int room = viewport()->width();
  int total = 0;
  int spare = 0;  // how far all the columns together may narrow
  for (int column = 0; column < CameraListModel::kListColumnCount; ++column) {
    if (isColumnHidden(column)) continue;
    total += FirstWidth(column);
    spare += FirstWidth(column) - LeastWidth(column);
  }
  if (room <= 0 || total <= room) return;
  const int cut = std::min(total - room, spare);
  // Each column gives up its share of the cut in proportion to what it can spare.
  for (int column = 0; column < CameraListModel::kListColumnCount; ++column) {
    if (isColumnHidden(column)) continue;
    const int own_spare = FirstWidth(column) - LeastWidth(column);
    const int give = spare > 0 ? static_cast<int>((static_cast<long long>(own_spare) * cut + spare - 1) / spare) : 0;
    setColumnWidth(column, FirstWidth(column) - std::min(give, own_spare));
  }
}

int CCameraListCtrl::FullWidth() const {
  int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < CameraListModel::kListColumnCount; ++column)
    if (!isColumnHidden(column)) width += FirstWidth(column);
  return width;
}

void CCameraListCtrl::OpenWebViewer(const orv::CameraRecord& record) {
  // A browser that cannot be started is not reported: the user simply sees no page.
  DesktopServices::OpenCameraPage(QString::fromUtf8(record.ip_address), record.http_port);
}

std::unique_ptr<QMenu> CCameraListCtrl::BuildContextMenu(const QPoint& viewport_pos, QWidget* parent) const {
  if (target_ == nullptr) return nullptr;
  using namespace orv::ids;
  // A gone camera's row is no camera to act on.
  const bool on_row = model_->RecordAt(indexAt(viewport_pos).row()) != nullptr;
  const bool empty = model_->CameraRowCount() == 0;
  // 0 stands for a separator.
  static constexpr int kEntries[] = {ID_DISCOVERY_FULL,
                                     ID_DISCOVERY_QUICK,
                                     ID_DISCOVERY_ADVANCED,
                                     ID_WEB_VIEWER,
                                     0,
                                     ID_EXPORT_TEXT,
                                     ID_EXPORT_EXCEL,
                                     0,
                                     ID_REBOOT,
                                     ID_FACTORY_DEFAULT,
                                     ID_FIRMWARE_UPDATE,
                                     ID_SET_TIME,
                                     ID_HTTP_COMMAND,
                                     ID_CHANGE_PASSWORD,
                                     0,
                                     ID_DEVICE_CREDENTIALS,
                                     ID_STOP_CHECKING};
  auto menu = std::make_unique<QMenu>(Text(kContextMenuTitle), parent);
  menu->setObjectName(ControlName(IDR_CONTEXT_MENU));
  for (int id : kEntries) {
    if (id == 0) {
      menu->addSeparator();
      continue;
    }
    const bool row_command = id == ID_FIRMWARE_UPDATE || id == ID_REBOOT || id == ID_FACTORY_DEFAULT ||
                             id == ID_WEB_VIEWER || id == ID_HTTP_COMMAND || id == ID_SET_TIME ||
                             id == ID_CHANGE_PASSWORD;
    const bool export_command = id == ID_EXPORT_TEXT || id == ID_EXPORT_EXCEL;
    if (!on_row && row_command) continue;
    if (!on_row && empty && export_command) continue;
    QAction* action = target_->CommandAction(id);
    // Only while checks wait for cameras.
    if (id == ID_STOP_CHECKING && action && !action->isEnabled()) continue;
    if (action) menu->addAction(action);
  }
  return menu;
}

void CCameraListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint viewport_pos = viewport()->mapFromGlobal(event->globalPos());
  // Owned by the main window, so the commands land on the frame's own actions.
  std::unique_ptr<QMenu> menu = BuildContextMenu(viewport_pos, window());
  if (!menu) return;
  QMenu* shown = menu.release();
  shown->setAttribute(Qt::WA_DeleteOnClose);
  shown->popup(event->globalPos());
  event->accept();
}

void CCameraListCtrl::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (event->key() == Qt::Key_A && (mods & Qt::ControlModifier) && !(mods & (Qt::ShiftModifier | Qt::AltModifier))) {
    SelectAllRows();
  }
  QTableView::keyPressEvent(event);
}

void CCameraListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  if (const orv::CameraRecord* record = model_->RecordAt(index.row())) {
    OpenWebViewer(*record);
  }
}

void CCameraListCtrl::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const int rows = model_->rowCount();
  if (rows == 0) return;
  const QRect area = event->rect();
  const int x = columnViewportPosition(kResultColumn);
  if (x < 0 || x > area.right() || x + columnWidth(kResultColumn) < area.left()) return;
  // Viewport coordinates start at the first visible row: no row at the top of the area
  // means the area lies below the last row.
  const int first = rowAt(std::max(area.top(), 0));
  if (first < 0) return;
  int last = rowAt(area.bottom());
  if (last < 0) last = rows - 1;
  bool missing = false;
  for (int row = first; row <= last; ++row) {
    const orv::CameraRecord* record = model_->RecordAt(row);
    if (record == nullptr) continue;  // a gone camera's row has no bar
    CBCGPProgressCtrlEx* bar = ProgressBarFor(record);
    if (bar == nullptr) {
      missing = true;
    } else {
      bar->setVisible(IsBusy(record));
    }
  }
  // Cell widgets are made after the paint, not inside it.
  if (missing && !bars_pending_) {
    bars_pending_ = true;
    QTimer::singleShot(0, this, [this] {
      bars_pending_ = false;
      const int top = rowAt(0);
      if (top < 0) return;
      int bottom = rowAt(viewport()->height() - 1);
      if (bottom < 0) bottom = model_->rowCount() - 1;
      EnsureBarsForRows(top, bottom);
    });
  }
}

void CCameraListCtrl::EnsureBarsForRows(int first_row, int last_row) {
  for (int row = first_row; row <= last_row && row < model_->rowCount(); ++row) {
    const orv::CameraRecord* record = model_->RecordAt(row);
    CBCGPProgressCtrlEx* bar = ProgressBarFor(record);
    if (bar == nullptr) bar = CreateBar(row);
    if (bar != nullptr) bar->setVisible(IsBusy(record));
  }
}

CBCGPProgressCtrlEx* CCameraListCtrl::CreateBar(int row) {
  const orv::CameraRecord* record = model_->RecordAt(row);
  if (record == nullptr) return nullptr;
  // The view shows and places its cell widgets itself; the bar inside the holder is what
  // a busy row (SetBusy) shows. Clicks go through to the row.
  auto* holder = new QWidget;
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new CBCGPProgressCtrlEx(holder);
  bar->setObjectName(orv::ids::ProgressBarName(row));
  bar->setAttribute(Qt::WA_TransparentForMouseEvents);
  bar->SetRange32(0, 100);
  bar->hide();
  layout->addWidget(bar);
  setIndexWidget(model_->index(row, kResultColumn), holder);
  bars_[record] = bar;
  return bar;
}

void CCameraListCtrl::DestroyBars() {
  for (auto& [record, bar] : bars_) {
    if (bar) delete bar->parentWidget();
  }
  bars_.clear();
}

}  // namespace orv
