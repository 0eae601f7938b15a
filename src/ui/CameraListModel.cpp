#include "ui/CameraListModel.h"

#include <QColor>
#include <QIcon>
#include <algorithm>
#include <numeric>

#include "base/Ipv4.h"
#include "ui/CameraTexts.h"
#include "ui/SnapshotImages.h"

namespace orv {

namespace {
constexpr int kIpColumn = 0;
constexpr int kPortColumn = 4;

constexpr int kFirmwareColumn = 7;
constexpr int kFirmwareDateColumn = 8;

// The cells keep the core's words (the exports and the order read them); the list shows
// them in the user's language.
QString Shown(int column, const QString& text) {
  if (column == CameraListModel::kResultColumn || column == CameraListModel::kFoundByColumn)
    return CameraTextList(text);
  if (column == kFirmwareColumn || column == kFirmwareDateColumn || column == CameraListModel::kCheckColumn ||
      column == CameraListModel::kClockColumn)
    return CameraText(text);
  return text;
}

int ThreeWay(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

uint32_t PortValue(const QString& text) {
  if (text == QLatin1String("-")) return 0;
  bool ok = false;
  const uint value = text.toUInt(&ok);
  return ok ? value : 0;
}
}  // namespace

QVariant CameraListModel::MarkIcon(int marks) const {
  if (marks & kMarkGone) return icons_[4];
  if (marks & kMarkNew) return icons_[0];
  if ((marks & kMarkMoved) && (marks & kMarkChanged)) return icons_[3];
  if (marks & kMarkMoved) return icons_[1];
  if (marks & kMarkChanged) return icons_[2];
  return {};
}

QVariant CameraListModel::GoneData(const GoneCamera& gone, int column, int role) const {
  switch (role) {
    case Qt::DisplayRole:
      return Shown(column, gone.cells[static_cast<size_t>(column)]);
    case Qt::ToolTipRole:
      return gone.tip;
    case Qt::DecorationRole:
      return column == 0 ? MarkIcon(kMarkGone) : QVariant();
    case Qt::ForegroundRole:
      return QColor(Qt::gray);
    case Qt::TextAlignmentRole:
      return column == kPortColumn ? QVariant(int(Qt::AlignCenter)) : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case kRecordRole:
      return QVariant::fromValue(quintptr{0});
    case kComparisonRole:
      return int(kMarkGone);
    default:
      return {};
  }
}

CameraListModel::CameraListModel(QObject* parent)
    : QAbstractTableModel(parent),
      icons_{QIcon(QStringLiteral(":/icons/compare-new.svg")), QIcon(QStringLiteral(":/icons/compare-moved.svg")),
             QIcon(QStringLiteral(":/icons/compare-changed.svg")),
             QIcon(QStringLiteral(":/icons/compare-moved-changed.svg")),
             QIcon(QStringLiteral(":/icons/compare-gone.svg"))} {}

CameraListModel::~CameraListModel() = default;

int CameraListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size() + gone_.size());
}

int CameraListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kListColumnCount; }

QVariant CameraListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kListColumnCount) return {};
  if (index.row() >= CameraRowCount())
    return GoneData(gone_[static_cast<size_t>(index.row() - CameraRowCount())], index.column(), role);
  const Row& row = rows_[static_cast<size_t>(index.row())];
  // A reply that named an address other than its sender's is listed but marked: its address
  // shows in dark red, and its tip says where the reply came from.
  const bool marked = index.column() == 0 && row.record->address_trust != orv::AddressTrust::kConfirmed;
  // Another MAC than the camera's answers at its address: marked the same way.
  const bool doubted = index.column() == 0 && !row.record->identity_doubt.empty();
  switch (role) {
    case Qt::DisplayRole:
      return Shown(index.column(), row.cells[static_cast<size_t>(index.column())]);
    case Qt::ToolTipRole: {
      QString tip;
      if (marked)
        tip = row.cells[0] + tr("\nThe reply came from %1.\n%2")
                                 .arg(QString::fromUtf8(row.record->reply_source),
                                      row.record->address_trust == orv::AddressTrust::kNever
                                          ? tr("This address is never contacted.")
                                          : tr("Nothing is sent there unless you act on this camera."));
      else if (doubted)
        tip = row.cells[0] + tr("\nAnother device answers at this address (%1).\nNothing is sent to it.")
                                 .arg(QString::fromStdString(row.record->identity_doubt));
      // A firmware that could not be read says why beside "Not Available".
      else if ((index.column() == kFirmwareColumn || index.column() == kFirmwareColumn + 1) &&
               !row.record->firmware_reason.empty())
        tip = Shown(index.column(), row.cells[static_cast<size_t>(index.column())]) + QStringLiteral(": ") +
              QString::fromStdString(row.record->firmware_reason);
      // A snapshot's tip says why there is none, or what the image is and when it came.
      else if (index.column() == kSnapshotColumn)
        tip = row.snapshot.tip.isEmpty() ? row.snapshot.text : row.snapshot.tip;
      else
        tip = Shown(index.column(), row.cells[static_cast<size_t>(index.column())]);
      // What the comparison with a saved list found, below the address (whose own text
      // comes first, so a camera's text never opens the tip).
      if (index.column() == 0 && !row.comparison.tip.isEmpty()) tip += QLatin1Char('\n') + row.comparison.tip;
      return tip;
    }
    case Qt::DecorationRole:
      if (index.column() == kSnapshotColumn && !row.snapshot.thumbnail.isNull()) return row.snapshot.thumbnail;
      return index.column() == 0 ? MarkIcon(row.comparison.marks) : QVariant();
    case Qt::ForegroundRole:
      return marked || doubted || (index.column() == kResultColumn && row.result_short) ? QVariant(QColor(Qt::darkRed))
                                                                                        : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == kPortColumn ? QVariant(int(Qt::AlignCenter))
                                           : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case kRecordRole:
      return QVariant::fromValue(reinterpret_cast<quintptr>(row.record));
    case kComparisonRole:
      return row.comparison.marks;
    default:
      return {};
  }
}

Qt::ItemFlags CameraListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // A gone camera is shown, and its tip read, but it is never selected: no command reaches it.
  if (index.row() >= CameraRowCount()) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant CameraListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kListColumnCount) return {};
  if (role == kSourceTextRole && section == kCheckColumn) return QStringLiteral("Check");
  if (role == kSourceTextRole && section == kFoundByColumn) return QStringLiteral("Found By");
  if (role == kSourceTextRole && section == kClockColumn) return QStringLiteral("Clock");
  if (role == kSourceTextRole && section == kSnapshotColumn) return QStringLiteral("Snapshot");
  if (role == Qt::DisplayRole && section == kSnapshotColumn) return SnapshotTexts::Header();
  if (role == Qt::DisplayRole && section == kClockColumn) return tr("Clock");
  if (role == Qt::DisplayRole && section == kCheckColumn) return tr("Check");
  if (role == Qt::DisplayRole && section == kFoundByColumn) return tr("Found By");
  if (role == Qt::DisplayRole || role == kSourceTextRole) {
    const auto header = orv::kColumnHeaders[static_cast<size_t>(section)];
    const QString text = QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size()));
    return role == Qt::DisplayRole ? CameraText(text) : text;
  }
  if (role == Qt::TextAlignmentRole) {
    return section == kPortColumn ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

void CameraListModel::FillCells(Row& row) const {
  const auto texts = orv::CameraCellTexts(*row.record);
  for (int column = 0; column < kResultColumn; ++column) {
    const std::string& text = texts[static_cast<size_t>(column)];
    row.cells[static_cast<size_t>(column)] = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  QString found_by;
  for (const std::string& name : orv::FoundByNames(row.record->found_by))
    found_by += (found_by.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(name);
  row.cells[kFoundByColumn] = found_by;
  row.cells[kClockColumn] = QString::fromStdString(orv::ClockText(*row.record));
}

bool CameraListModel::Append(orv::CameraRecord* record) {
  if (record == nullptr || row_of_.count(record) != 0) return false;
  Row row;
  row.record = record;
  FillCells(row);
  const int index = CameraRowCount();  // before the gone rows
  beginInsertRows(QModelIndex(), index, index);
  rows_.push_back(std::move(row));
  row_of_[record] = index;
  endInsertRows();
  return true;
}

bool CameraListModel::Refresh(const orv::CameraRecord* record) {
  const int row = RowOf(record);
  if (row < 0) return false;
  FillCells(rows_[static_cast<size_t>(row)]);
  Q_EMIT dataChanged(index(row, 0), index(row, kResultColumn - 1));
  const QModelIndex clock = index(row, kClockColumn);
  Q_EMIT dataChanged(clock, clock);
  return true;
}

void CameraListModel::RemoveAll() {
  beginResetModel();
  rows_.clear();
  row_of_.clear();
  gone_.clear();
  compared_ = false;
  endResetModel();
}

void CameraListModel::SetComparison(const std::unordered_map<const orv::CameraRecord*, RowComparison>& marks,
                                    std::vector<GoneCamera> gone) {
  ClearComparison();
  for (Row& row : rows_) {
    const auto it = marks.find(row.record);
    if (it != marks.end()) row.comparison = it->second;
  }
  if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(CameraRowCount() - 1, 0));
  if (!gone.empty()) {
    beginInsertRows(QModelIndex(), rowCount(), rowCount() + static_cast<int>(gone.size()) - 1);
    gone_ = std::move(gone);
    endInsertRows();
  }
  compared_ = true;
}

void CameraListModel::ClearComparison() {
  if (!compared_) return;
  for (Row& row : rows_) row.comparison = RowComparison{};
  if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(CameraRowCount() - 1, 0));
  if (!gone_.empty()) {
    beginRemoveRows(QModelIndex(), CameraRowCount(), rowCount() - 1);
    gone_.clear();
    endRemoveRows();
  }
  compared_ = false;
}

int CameraListModel::RowOf(const orv::CameraRecord* record) const {
  const auto it = row_of_.find(record);
  return it == row_of_.end() ? -1 : it->second;
}

orv::CameraRecord* CameraListModel::RecordAt(int row) const {
  if (row < 0 || row >= CameraRowCount()) return nullptr;
  return rows_[static_cast<size_t>(row)].record;
}

QString CameraListModel::CellText(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= kListColumnCount) return {};
  if (row >= CameraRowCount()) return gone_[static_cast<size_t>(row - CameraRowCount())].cells[size_t(column)];
  return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

bool CameraListModel::SetResultText(int row, const QString& text, bool short_of_asked) {
  if (row < 0 || row >= CameraRowCount()) return false;
  Row& changed = rows_[static_cast<size_t>(row)];
  if (changed.result_short != short_of_asked) {
    changed.result_short = short_of_asked;
    const QModelIndex cell = index(row, kResultColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::ForegroundRole});
  }
  return SetCell(row, kResultColumn, text);
}

bool CameraListModel::SetCheckText(int row, const QString& text) { return SetCell(row, kCheckColumn, text); }

bool CameraListModel::SetSnapshot(int row, RowSnapshot snapshot) {
  if (row < 0 || row >= CameraRowCount()) return false;
  Row& changed = rows_[static_cast<size_t>(row)];
  changed.cells[kSnapshotColumn] = snapshot.thumbnail.isNull() ? snapshot.text : QString();
  changed.snapshot = std::move(snapshot);
  const QModelIndex cell = index(row, kSnapshotColumn);
  Q_EMIT dataChanged(cell, cell);
  return true;
}

const CameraListModel::RowSnapshot* CameraListModel::SnapshotAt(int row) const {
  if (row < 0 || row >= CameraRowCount()) return nullptr;
  return &rows_[static_cast<size_t>(row)].snapshot;
}

bool CameraListModel::SetCell(int row, int column, const QString& text) {
  if (row < 0 || row >= CameraRowCount()) return false;
  QString& cell = rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
  if (cell == text) return true;
  cell = text;
  const QModelIndex changed = index(row, column);
  Q_EMIT dataChanged(changed, changed);
  return true;
}

int CameraListModel::CompareTexts(const QString& a, const QString& b, int column) {
  if (column == kIpColumn) {
    const QByteArray narrow_a = a.toUtf8();
    const QByteArray narrow_b = b.toUtf8();
    return ThreeWay(orv::ParseDottedHost(std::string_view(narrow_a.constData(), size_t(narrow_a.size()))),
                    orv::ParseDottedHost(std::string_view(narrow_b.constData(), size_t(narrow_b.size()))));
  }
  if (column == kPortColumn) return ThreeWay(PortValue(a), PortValue(b));
  const int order = QString::compare(a, b, Qt::CaseSensitive);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CameraListModel::CompareRows(int row_a, int row_b, int column) const {
  return CompareTexts(CellText(row_a, column), CellText(row_b, column), column);
}

void CameraListModel::SortRows(int column, bool ascending) {
  if (column < 0 || column >= kListColumnCount || rows_.size() < 2) return;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  // The column's raw keys once per row, not once per comparison.
  if (column == kIpColumn || column == kPortColumn) {
    std::vector<uint32_t> keys(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
      const QString& cell = rows_[i].cells[static_cast<size_t>(column)];
      if (column == kPortColumn) {
        keys[i] = PortValue(cell);
      } else {
        const QByteArray narrow = cell.toUtf8();
        keys[i] = orv::ParseDottedHost(std::string_view(narrow.constData(), size_t(narrow.size())));
      }
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return ascending ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(a)] > keys[size_t(b)];
    });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const int c = CompareRows(a, b, column);
      return ascending ? c < 0 : c > 0;
    });
  }

  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  std::vector<int> new_row_of_old(rows_.size());
  for (size_t new_row = 0; new_row < order.size(); ++new_row) {
    new_row_of_old[size_t(order[new_row])] = static_cast<int>(new_row);
    sorted.push_back(std::move(rows_[size_t(order[new_row])]));
  }
  rows_ = std::move(sorted);
  Reindex();

  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  // The gone rows stay where they are, after the cameras.
  for (const QModelIndex& old_index : before) {
    const int row = old_index.row();
    after.append(row < CameraRowCount() ? index(new_row_of_old[size_t(row)], old_index.column()) : old_index);
  }
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CameraListModel::Reindex() {
  row_of_.clear();
  row_of_.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) row_of_[rows_[i].record] = static_cast<int>(i);
}

}  // namespace orv
