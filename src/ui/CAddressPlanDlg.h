#pragma once
// The whole address plan before anything is sent ("Apply address plan…"): one table row per
// row of the file, with its line, the MAC or serial it names, the camera found for it (name
// and present address), the new settings and the verdict (a fault in dark red, "ok" plain),
// and how many rows have faults. The user removes rows from the plan here: "Remove rows with
// faults", or Delete on the selected rows. "Apply" is enabled only while at least one row is
// left and none of them has a fault; it ends the dialog accepted. Cancel, Esc and the
// window's close end it rejected, and then nothing is sent.
//
// The dialog holds texts only (no record): the caller keeps the plan's entries and reads
// back, after an accepted end, which of them are left (Remaining). Camera and file texts are
// plain text in table items and labels, with control and direction characters replaced.
//
// UI thread only.

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace orv {

class CAddressPlanDlg : public QDialog {
  Q_OBJECT

 public:
  struct Row {
    int line = 0;     // in the file
    QString key;      // the MAC or serial number as the plan names it
    QString camera;   // "name (address)", or the address; empty when none was found
    QString setting;  // DescribeSetting's words
    QString verdict;  // in the user's language
    bool fault = false;
  };
  // The table's columns.
  enum Column { kLine, kKey, kCamera, kSetting, kVerdict, kColumns };

  // `file_name` is the plan's (shown in the heading); `by_mac` names the key column.
  CAddressPlanDlg(const QString& file_name, bool by_mac, std::vector<Row> rows, QWidget* parent = nullptr);

  // The indexes (into the rows given) of the rows still in the plan, in the file's order.
  std::vector<size_t> Remaining() const;
  // How many of those have a fault.
  int FaultCount() const;

  QTableWidget* Table() const { return table_; }
  QLabel* Count() const { return count_; }
  QPushButton* RemoveFaultyButton() const { return remove_faulty_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* CancelButton() const { return cancel_; }

  // A text from a file or a camera as the dialog shows it.
  static QString Shown(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RemoveSelectedRows();
  void RemoveFaultyRows();
  void RemoveTableRows(std::vector<int> rows);
  void Refresh();

  std::vector<Row> rows_;
  std::vector<size_t> remaining_;  // one per table row, in order
  QLabel* heading_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* remove_faulty_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orv
