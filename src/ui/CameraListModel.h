#pragma once
// The rows of the camera list: one per CameraRecord, in display order, each with the
// record's cell texts (kept as shown, so sorting compares what the user sees), the
// result text of the last device command, how the camera was found, what the check after
// that command found, and the camera's clock ("Clock"). The record pointer is the row's identity; the
// model never owns a record. UI thread only.

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <unordered_map>
#include <vector>

#include "export/CameraColumns.h"

namespace orv {

class CameraListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kResultColumn = orv::kColumnCount - 1;
  static constexpr int kFirmwareColumn = 7;  // then its date
  // After the ten columns of the list and its exports (the exports keep the ten): how the
  // camera was found, then the check after a command.
  static constexpr int kFoundByColumn = orv::kColumnCount;
  static constexpr int kCheckColumn = orv::kColumnCount + 1;
  // Last, the camera's clock against the PC's ("+3 min 12 s", "in sync"; empty: not known).
  static constexpr int kClockColumn = orv::kColumnCount + 2;
  static constexpr int kListColumnCount = orv::kColumnCount + 3;
  static constexpr int kRecordRole = Qt::UserRole + 1;  // the row's record, as quintptr
  // A header's English text, as the exports write it (DisplayRole is the user's language).
  static constexpr int kSourceTextRole = Qt::UserRole + 2;

  explicit CameraListModel(QObject* parent = nullptr);
  ~CameraListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  bool Append(orv::CameraRecord* record);
  bool Refresh(const orv::CameraRecord* record);  // rewrites columns 0..8, 10 and 12; false when absent
  void RemoveAll();

  int RowOf(const orv::CameraRecord* record) const;  // -1 when absent
  orv::CameraRecord* RecordAt(int row) const;        // null outside the rows
  QString CellText(int row, int column) const;
  // `short_of_asked`: the command failed, or its check did not see the change; the cell
  // then shows in dark red.
  bool SetResultText(int row, const QString& text, bool short_of_asked = false);
  bool SetCheckText(int row, const QString& text);

  // Three-way comparison of two rows by one column, by raw value: column 0 as an
  // unsigned host-order address (unparsable = 255.255.255.255), column 4 numerically with
  // "-" as 0, every other column by code units, case-sensitive.
  int CompareRows(int row_a, int row_b, int column) const;
  static int CompareTexts(const QString& a, const QString& b, int column);

  // Stable reordering by one column; persistent indexes (selection, cell widgets) follow.
  void SortRows(int column, bool ascending);

 private:
  struct Row {
    orv::CameraRecord* record = nullptr;
    std::array<QString, kListColumnCount> cells;
    bool result_short = false;  // the result cell shows in dark red
  };
  void FillCells(Row& row) const;
  bool SetCell(int row, int column, const QString& text);
  void Reindex();

  std::vector<Row> rows_;
  std::unordered_map<const orv::CameraRecord*, int> row_of_;
};

}  // namespace orv
