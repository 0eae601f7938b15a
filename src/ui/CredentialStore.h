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
  virtual bool DeletePassword(const QString& user, QString* error) { return WritePassword(user, QString(), error); }
};

}  // namespace orv
