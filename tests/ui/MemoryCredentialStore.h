#pragma once
// A secret store for the tests of the windows: passwords in memory, and a switch that makes
// it fail as a desktop without a secret service does.

#include <QString>
#include <map>

#include "ui/CredentialStore.h"

namespace orv::test {

class MemoryCredentialStore : public CredentialStore {
 public:
  bool WritePassword(const QString& user, const QString& password, QString* error) override {
    if (broken) {
      *error = QStringLiteral("no secret service");
      return false;
    }
    passwords[user] = password;
    return true;
  }
  bool ReadPassword(const QString& user, QString* password, QString*) override {
    auto it = passwords.find(user);
    if (broken || it == passwords.end()) return false;
    *password = it->second;
    return true;
  }
  bool DeletePassword(const QString& user, QString* error) override {
    if (broken) {
      *error = QStringLiteral("no secret service");
      return false;
    }
    passwords.erase(user);
    return true;
  }
  bool CheckAvailable(QString* error) override {
    if (broken) *error = QStringLiteral("no secret service");
    return !broken;
  }
  bool broken = false;
  std::map<QString, QString> passwords;
};

}  // namespace orv::test
