#pragma once
// The windows' thread contract, checked: every entry point of a window that is not marked
// for other threads runs on the application's UI thread.

#include <QCoreApplication>
#include <QThread>

#include "base/Contract.h"

namespace orv {

inline bool IsUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

#define ORV_ASSERT_UI_THREAD() ORV_ASSERT(::orv::IsUiThread(), "called on the UI thread")

}  // namespace orv
