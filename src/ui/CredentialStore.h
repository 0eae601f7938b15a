#pragma once
// Where the cameras' password is kept between runs: the desktop's secret store in the
// program, a stand-in in tests. The user name is not secret and lives in the settings.
//
// Implementations block until the store has answered (or given up). UI thread only.

#include <QString>

namespace orv {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // False with `error` set (a text for the user, never holding the password).
  virtual bool WritePassword(const QString& user, const QString& password, QString* error) = 0;
  // False when nothing is stored for `user` or the store cannot be reached.
  virtual bool ReadPassword(const QString& user, QString* password, QString* error) = 0;
  // Removes what is stored under `user`; by default it is overwritten with an empty text.
  // Nothing stored under `user` counts as removed.
  virtual bool DeletePassword(const QString& user, QString* error) { return WritePassword(user, QString(), error); }
  // Whether the store can be used now, found by a harmless read of a key nothing is kept
  // under (it may ask the user to unlock the store). False with `error` set when the store
  // cannot be reached, stays locked or refuses the program.
  virtual bool CheckAvailable(QString* error) = 0;
};

}  // namespace orv
