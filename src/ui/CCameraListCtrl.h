#pragma once
// The list of cameras: one row per CameraRecord, ten columns and the "Check" column, multiple selection, header
// click sorting by raw values, a progress bar in the "Cmd Result" cell of a row whose
// camera is busy, the "Command" context menu, Ctrl+A and double click to the web page.
// After a comparison with a saved list, the gone cameras' rows follow the cameras' (see
// CameraListModel.h): they have no record, are never selected, and RowCount, the
// selection and the exports leave them out.
//
// Ownership: the list never owns a record (the main frame does); a row points to it. The
// list owns the rows' progress bars: a bar is made the first time its row's result cell
// is painted and destroyed with the row, so DeleteAllRows must run before the owner
// deletes the records.
//
// Threads: UI thread only. The view marks a row busy when its camera's command starts and
// clears it with the result (both reach the UI thread posted); the list shows a bar for a
// busy row when it paints the result cells.

#include <QPointer>
#include <QTableView>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/CameraRecord.h"
#include "ui/CameraListModel.h"

class QMenu;

namespace orv {

class CBCGPProgressCtrlEx;
class CommandTarget;

class CCameraListCtrl : public QTableView {
  Q_OBJECT

 public:
  explicit CCameraListCtrl(QWidget* parent = nullptr);
  ~CCameraListCtrl() override;

  // The frame whose actions fill the context menu; may stay null (no menu then).
  void SetCommandTarget(CommandTarget* target) { target_ = target; }

  bool InsertCamera(orv::CameraRecord* record);
  void UpdateCamera(const orv::CameraRecord* record);
  void DeleteAllRows();
  int RowCount() const;  // the cameras' rows
  // The marks of a comparison with a saved list, and its gone cameras' rows (see
  // CameraListModel::SetComparison); they go with ClearComparison or DeleteAllRows.
  void ShowComparison(const std::unordered_map<const orv::CameraRecord*, CameraListModel::RowComparison>& marks,
                      std::vector<CameraListModel::GoneCamera> gone);
  void ClearComparison();
  bool HasComparison() const;
  int GoneRowCount() const;
  orv::CameraRecord* RecordAt(int row) const;
  int RowOf(const orv::CameraRecord* record) const;  // -1 when not listed
  QString CellText(int row, int column) const;
  // `short_of_asked`: failed or not verified; shown in dark red.
  void SetResultText(const orv::CameraRecord* record, const QString& text, bool short_of_asked = false);
  // The "Check" column (after the ten of the exports): what the check after the last
  // command found. Hidden while checks are off.
  void SetCheckText(const orv::CameraRecord* record, const QString& text);
  void SetCheckColumnShown(bool shown);
  // The "Snapshot" column (shown first, before the address): each camera's thumbnail, or
  // why it has none. Hidden while snapshots are off; shown, the rows are as tall as a
  // thumbnail.
  void SetSnapshotColumnShown(bool shown);
  bool SnapshotColumnShown() const;
  void SetSnapshot(const orv::CameraRecord* record, CameraListModel::RowSnapshot snapshot);
  // Null when `record` is not listed.
  const CameraListModel::RowSnapshot* SnapshotOf(const orv::CameraRecord* record) const;

  // Empties "Cmd Result", "Check" and the bars of every row that is not busy.
  void ClearCommandResults();
  void RefreshProgressBars();
  // Whether `record`'s row shows its progress bar (a command on it is under way).
  void SetBusy(const orv::CameraRecord* record, bool busy);
  bool IsBusy(const orv::CameraRecord* record) const;
  CBCGPProgressCtrlEx* ProgressBarFor(const orv::CameraRecord* record) const;

  void SelectAllRows();
  std::vector<orv::CameraRecord*> SelectedRecords() const;  // in row order
  int SelectedCount() const;

  // Negative when a's row comes first ascending; 0 when equal or either is not listed.
  int CompareCameras(const orv::CameraRecord* a, const orv::CameraRecord* b, int column) const;
  void Sort(int column, bool ascending);
  int SortColumn() const { return sort_column_; }
  bool SortAscending() const { return sort_ascending_; }

  // Scrolls sideways (only) so that `column` is in view, its right edge first.
  void ShowColumn(int column);
  // Widens every column whose shown cells are cut, to fit them; a column never becomes
  // narrower than it is.
  void WidenCutColumns();
  // The width of all ten columns at their first widths, the list's frame and its scroll bar.
  int FullWidth() const;
  // When the columns' first widths do not fit the list's width, narrows them so that all
  // ten are in view (the window's first layout on a small screen), but never below what
  // their header needs: when that does not fit, the list scrolls sideways.
  void FitFirstWidths();
  // The least width at which a column's header shows its whole text beside the sort
  // arrow, in the header's font and style.
  int HeaderNeed(int column) const;

  // Opens the camera's web page in a browser (DesktopServices::OpenCameraPage):
  // "http://<address>", or "http://<address>:<port>/" when the camera reported a port
  // other than 80.
  void OpenWebViewer(const orv::CameraRecord& record);

  // The context menu for a point of the viewport, built from the target's actions.
  std::unique_ptr<QMenu> BuildContextMenu(const QPoint& viewport_pos, QWidget* parent = nullptr) const;

 Q_SIGNALS:
  // Any change of the selected rows (the view updates "Selected" and the pane from it).
  void SelectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void OnHeaderClicked(int column);
  // A column's width before any fitting: its preset width, or its header's need if wider.
  int FirstWidth(int column) const;
  // How far FitFirstWidths may narrow a column: its header's need (a thumbnail's whole width).
  int LeastWidth(int column) const;
  void EnsureBarsForRows(int first_row, int last_row);
  CBCGPProgressCtrlEx* CreateBar(int row);
  void DestroyBars();
  QRect ResultCellsUnion() const;

  CameraListModel* model_ = nullptr;
  CommandTarget* target_ = nullptr;
  int sort_column_ = -1;
  bool sort_ascending_ = true;
  // A cell widget (a transparent holder with the bar) per record whose cell was painted.
  std::unordered_map<const orv::CameraRecord*, QPointer<CBCGPProgressCtrlEx>> bars_;
  bool bars_pending_ = false;
  std::unordered_set<const orv::CameraRecord*> busy_;  // rows whose command is under way
};

}  // namespace orv
