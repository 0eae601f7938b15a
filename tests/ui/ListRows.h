#pragma once
// The camera list's rows as a user finds and clicks them. For the UI tests; UI thread only.

#include <QTest>
#include <string>

#include "ui/CCameraListCtrl.h"

// The row that shows `ip` in its IP cell, -1 when none does.
inline int RowOf(orv::CCameraListCtrl* list, const std::string& ip) {
  for (int row = 0; row < list->RowCount(); ++row)
    if (list->CellText(row, 0) == QString::fromStdString(ip)) return row;
  return -1;
}

// Selects exactly `row`, as a click on it does (scrolled into view first).
inline void ClickRow(orv::CCameraListCtrl* list, int row) {
  const QModelIndex index = list->model()->index(row, 0);
  list->scrollTo(index);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}
