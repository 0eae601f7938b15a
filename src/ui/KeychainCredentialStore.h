#pragma once
// The desktop's secret store (Secret Service, KWallet) through QtKeychain, under the
// service "Orvandel" with the user name (or "camera:" and a MAC address) as the key.

#include "ui/CredentialStore.h"

namespace orv {

class KeychainCredentialStore : public CredentialStore {
 public:
  bool WritePassword(const QString& user, const QString& password, QString* error) override;
  bool ReadPassword(const QString& user, QString* password, QString* error) override;
  bool DeletePassword(const QString& user, QString* error) override;
  bool CheckAvailable(QString* error) override;
};

}  // namespace orv
