#pragma once
// Toolbar customisation (command 126): choose a toolbar, add, remove and reorder its
// commands and separators, create and delete user toolbars. Changes apply at once; the
// frame saves them with the window layout.
//
// UI thread only; a modal dialog owned by whoever runs it.

#include <QDialog>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;
class QToolBar;

namespace orv {

class CMainFrame;

class CToolbarCustomizeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CToolbarCustomizeDlg(CMainFrame* frame);

  // The commands of a toolbar in order, 0 for a separator.
  static std::vector<int> ToolBarCommands(QToolBar* bar);
  // Replaces a toolbar's buttons by the given commands (0 = separator); unknown ids skipped.
  static void SetToolBarCommands(CMainFrame* frame, QToolBar* bar, const std::vector<int>& commands);
  static std::vector<int> ParseCommands(const QStringList& texts);
  // Every command a toolbar may carry, in the order the dialog offers them.
  static std::vector<int> AvailableCommands();

  QComboBox* ToolBarChoice() const { return toolbars_; }
  QListWidget* Available() const { return available_; }
  QListWidget* Current() const { return current_; }

  void AddSelected();
  void AddSeparator();
  void RemoveSelected();
  void MoveSelected(int delta);
  void NewToolBar(const QString& title);
  void DeleteToolBar();
  void ResetToolBar();

 private:
  QToolBar* SelectedToolBar() const;
  void FillToolBars();
  void FillCurrent();
  void Apply(const std::vector<int>& commands, int select_row);

  CMainFrame* frame_;
  QComboBox* toolbars_;
  QListWidget* available_;
  QListWidget* current_;
  QPushButton* delete_toolbar_;
};

}  // namespace orv
