#include "ui/ListTexts.h"

#include <QAbstractItemModel>
#include <algorithm>

#include "export/CameraColumns.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CameraListModel.h"

namespace orv {

bool ReadListTexts(const CCameraListCtrl& list, std::vector<std::string>* headers,
                   std::vector<std::vector<std::string>>* rows) {
  const QAbstractItemModel* model = list.model();
  if (!model) return false;
  const int row_count = list.RowCount();
  // The ten columns in their order (other programs read them), then what follows them in
  // the list: how each camera was found, the check after a command and the clock (not the
  // snapshot: an image). Headers and cells in English, whatever the windows' language.
  const int column_count = std::min(model->columnCount(), int{CameraListModel::kSnapshotColumn});
  if (row_count == 0 || column_count == 0) return false;
  headers->clear();
  rows->clear();
  for (int c = 0; c < column_count; ++c)
    headers->push_back(model->headerData(c, Qt::Horizontal, CameraListModel::kSourceTextRole).toString().toStdString());
  rows->reserve(static_cast<size_t>(row_count));
  for (int r = 0; r < row_count; ++r) {
    std::vector<std::string> cells;
    cells.reserve(static_cast<size_t>(column_count));
    for (int c = 0; c < column_count; ++c) cells.push_back(list.CellText(r, c).toStdString());
    rows->push_back(std::move(cells));
  }
  return true;
}

}  // namespace orv
