#pragma once
// What the view keeps of a password change between its batches (COrvandelViewPasswords.cpp):
// the cameras by MAC, the new passwords, and what each camera's check found. UI thread only.
// The passwords are wiped when the change goes; the rows are found again by MAC for each
// batch (a discovery may have renewed them meanwhile).

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/NewPasswords.h"
#include "ui/COrvandelView.h"

namespace orv {

struct COrvandelView::PasswordChange {
  struct Camera {
    std::string mac;  // "02:00:...", the key of its account
    QString name;
    QString address;
    bool sent = false;
    bool took = false;  // the check logged in with the new password
    QString result;     // what its row read, when it did not take it
  };
  std::vector<Camera> cameras;  // in the selection's order
  PasswordPlan passwords;       // one for all, or one per camera of `cameras`
  bool generated = false;
  bool persist = true;       // the desktop's secret store can keep them
  size_t next = 0;           // the first camera not sent yet
  std::vector<size_t> wave;  // the cameras of the batch under way, in its order
  uint64_t batch = 0;        // that batch's number
  QString store_error;       // why the store kept a password not (the first reason)

  ~PasswordChange() { passwords.Wipe(); }
};

}  // namespace orv
