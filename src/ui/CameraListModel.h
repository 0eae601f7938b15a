#pragma once
// The rows of the camera list: one per CameraRecord, in display order, each with the
// record's cell texts (kept as shown, so sorting compares what the user sees), the
// result text of the last device command, how the camera was found, what the check after
// that command found, the camera's clock ("Clock") and its snapshot ("Snapshot": a
// thumbnail, or the words that say why there is none). The record pointer is the row's
// identity; the model never owns a record. UI thread only.
//
// A comparison with a saved list (SetComparison) marks camera rows new, moved or changed
// (an icon before the address, what changed in the address's tooltip) and adds the saved
// list's cameras that are gone as rows of their own after every camera row: greyed, never
// selectable, with no record (RecordAt is null), left out of CameraRowCount and of every
// sort, which moves the camera rows only. RemoveAll and ClearComparison take it all away.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QPixmap>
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
  // The camera's snapshot (the list shows it first while snapshots are on; the exports and
  // the saved lists leave it out: it holds an image, not a text).
  static constexpr int kSnapshotColumn = orv::kColumnCount + 3;
  static constexpr int kListColumnCount = orv::kColumnCount + 4;
  static constexpr int kRecordRole = Qt::UserRole + 1;  // the row's record, as quintptr
  // A header's English text, as the exports write it (DisplayRole is the user's language).
  static constexpr int kSourceTextRole = Qt::UserRole + 2;
  // A row's marks from the last comparison with a saved list (ComparisonMark flags, int).
  static constexpr int kComparisonRole = Qt::UserRole + 3;

  enum ComparisonMark : int { kMarkNone = 0, kMarkNew = 1, kMarkMoved = 2, kMarkChanged = 4, kMarkGone = 8 };
  // What a comparison says of one camera row: its marks and the lines of its tooltip.
  struct RowComparison {
    int marks = kMarkNone;
    QString tip;
  };
  // A camera of the saved list that the list does not hold: the cells it is shown with
  // (the file's address, name, model, MAC and firmware) and its tooltip.
  struct GoneCamera {
    std::array<QString, kListColumnCount> cells;
    QString tip;
  };

  // What a row keeps of its camera's snapshot: small, never the camera's bytes.
  struct RowSnapshot {
    QPixmap thumbnail;     // null while there is none
    QByteArray pane_jpeg;  // the configuration pane's image (at most 480x360, as JPEG)
    QDateTime taken;       // when the image arrived
    QString text;          // the cell's words without a thumbnail ("Loading…", "Broken image")
    QString tip;           // the cell's tooltip: why, or what and when
  };

  explicit CameraListModel(QObject* parent = nullptr);
  ~CameraListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  bool Append(orv::CameraRecord* record);
  bool Refresh(const orv::CameraRecord* record);  // rewrites columns 0..8, 10 and 12; false when absent
  void RemoveAll();

  // Replaces the marks of the last comparison: rows whose record `marks` names get its marks,
  // the others none; `gone` follows the camera rows in the order given.
  void SetComparison(const std::unordered_map<const orv::CameraRecord*, RowComparison>& marks,
                     std::vector<GoneCamera> gone);
  void ClearComparison();
  bool HasComparison() const { return compared_; }
  // The rows that stand for cameras of the list (the first ones); the gone rows follow.
  int CameraRowCount() const { return static_cast<int>(rows_.size()); }
  int GoneRowCount() const { return static_cast<int>(gone_.size()); }

  int RowOf(const orv::CameraRecord* record) const;  // -1 when absent
  orv::CameraRecord* RecordAt(int row) const;        // null outside the camera rows
  QString CellText(int row, int column) const;
  // `short_of_asked`: the command failed, or its check did not see the change; the cell
  // then shows in dark red.
  bool SetResultText(int row, const QString& text, bool short_of_asked = false);
  bool SetCheckText(int row, const QString& text);
  bool SetSnapshot(int row, RowSnapshot snapshot);
  const RowSnapshot* SnapshotAt(int row) const;  // null outside the camera rows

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
    RowComparison comparison;
    RowSnapshot snapshot;
  };
  void FillCells(Row& row) const;
  QVariant MarkIcon(int marks) const;
  QVariant GoneData(const GoneCamera& gone, int column, int role) const;
  bool SetCell(int row, int column, const QString& text);
  void Reindex();

  std::vector<Row> rows_;
  std::vector<GoneCamera> gone_;  // shown after rows_
  bool compared_ = false;
  std::array<QIcon, 5> icons_;  // new, moved, changed, moved and changed, gone
  std::unordered_map<const orv::CameraRecord*, int> row_of_;
};

}  // namespace orv
