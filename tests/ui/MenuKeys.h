#pragma once
// A menu entry picked with the keyboard, as a user does: Alt and the menu's letter, then the
// entry's mnemonic. For the UI tests; UI thread only.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "ui/CMainFrame.h"

// Opens the menu `menu_name` (its object name) of `frame` with Alt+`menu_key` and picks the
// entry of `mnemonic`. An entry that opens a modal window returns once that window is closed
// (answer it with ModalAnswers.h).
inline void MenuKey(orv::CMainFrame& frame, const char* menu_name, Qt::Key menu_key, Qt::Key mnemonic) {
  frame.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&frame));
  // The offscreen platform may leave a closed menu, or no window, active for the application
  // after a menu or a modal window closed (the menu bar's Alt shortcuts would not be heard).
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  if (QApplication::activeWindow() != &frame) QApplication::setActiveWindow(&frame);
  QT_WARNING_POP
  QTRY_VERIFY(QApplication::activeWindow() == &frame);
  auto* menu = frame.menuBar()->findChild<QMenu*>(QString::fromLatin1(menu_name));
  QVERIFY(menu);
  QTest::keyClick(&frame, menu_key, Qt::AltModifier);
  QTRY_VERIFY(menu->isVisible());
  QTest::keyClick(menu, mnemonic);
  QTRY_VERIFY(!menu->isVisible());
}
