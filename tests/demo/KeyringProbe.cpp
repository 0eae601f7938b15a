// Stores a camera's password the way the app's "Device credentials" dialog does, through the
// app's own secret-store class, and says who it ran as: the demo test starts it through
// `lab.sh exec`, as the app is started, to see where a password given in the demo ends up.
//
//   orvandel-keyring-probe KEY PASSWORD   prints "uid=N home=DIR bus=ADDRESS", then "stored"
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/KeychainCredentialStore.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvandel-keyring-probe KEY PASSWORD\n");
    return 2;
  }
  const char* home = std::getenv("HOME");
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::printf("uid=%u home=%s bus=%s\n", static_cast<unsigned>(getuid()), home ? home : "", bus ? bus : "");
  orv::KeychainCredentialStore store;
  QString error;
  if (!store.WritePassword(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]), &error)) {
    std::printf("not stored: %s\n", error.toUtf8().constData());
    return 1;
  }
  QString back;
  if (!store.ReadPassword(QString::fromUtf8(argv[1]), &back, &error) || back != QString::fromUtf8(argv[2])) {
    std::printf("not read back: %s\n", error.toUtf8().constData());
    return 1;
  }
  std::printf("stored\n");
  return 0;
}
