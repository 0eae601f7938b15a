#pragma once
// The program's message boxes: one entry point, so that every confirmation, summary and
// error shows the same way, and so that tests can answer boxes without a window.
//
// A box is at least as wide as its title needs in a title bar, so that window managers
// do not cut the title short.
//
// Test seam: while intercepting, Show opens nothing; it records the box and answers with
// the next queued answer (OK when the queue is empty). UI thread only.

#include <QString>
#include <vector>

class QWidget;

namespace orv {

struct ShownBox {
  QString text;
  QString caption;
  int buttons = 0;
  int icon = 0;
  bool owned = false;  // shown with an owner window
  QString check_text;  // the box's check box; empty: none
};

class MessageBox {
 public:
  // kYesNo answers true for Yes; kYesNoDefaultNo is the same with No as the default button
  // (Enter answers No), for questions whose Yes cannot be undone.
  enum Buttons { kOk = 0, kOkCancel = 1, kYesNo = 2, kYesNoDefaultNo = 3 };
  enum Icon { kNoIcon = 0, kInformation = 1, kWarning = 2, kError = 3 };

  // True when the user chose OK (or Yes). `owner` may be null (a box of its own).
  static bool Show(QWidget* owner, const QString& text, const QString& caption, Buttons buttons = kOk,
                   Icon icon = kNoIcon);
  // The same with a check box under the text, unchecked at first; `checked` gets its state
  // when the box closes (intercepted: the next queued check answer, unchecked when none).
  static bool ShowWithCheck(QWidget* owner, const QString& text, const QString& caption, Buttons buttons, Icon icon,
                            const QString& check_text, bool& checked);

  static void Intercept(bool on);
  static bool IsIntercepting();
  static void QueueAnswer(bool ok);
  static void QueueCheckAnswer(bool checked);
  static const std::vector<ShownBox>& Shown();
  static void ClearShown();
};

}  // namespace orv
