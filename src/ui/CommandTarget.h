#pragma once
// What the widgets need of the main window: its actions (so a context menu shows the
// frame's own enabled states and routes to the frame's handlers), whether a command
// batch is under way, and a way to post a command to it. The frame implements it; tests fake it.

class QAction;

namespace orv {

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  virtual QAction* CommandAction(int id) = 0;  // the frame's action for a command id (text, icon, enabled state)
  virtual bool IsBatchIdle() = 0;              // no command batch under way
  // A device command may start on the selected cameras: none of them is still in a batch.
  virtual bool CanCommandSelection() { return IsBatchIdle(); }
  virtual void PostCommand(int id) = 0;  // queued, like a posted WM_COMMAND
};

}  // namespace orv
