#include "ui/KeychainCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace orv {

namespace {

const char kService[] = "Orvandel";
// A store that never answers must not hang the window for good.
constexpr int kStoreTimeoutMs = 15000;

// The key of the availability check; nothing is ever stored under it.
const char kCheckKey[] = "orvandel:availability-check";

// Runs the job and waits for its end; false when it failed or did not finish in time,
// except that "nothing stored under the key" counts as done when `missing_is_fine`.
// A job that times out is left to delete itself if it ever finishes.
bool RunJob(QKeychain::Job& job, QString* error, bool missing_is_fine = false) {
  job.setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kStoreTimeoutMs, &loop, &QEventLoop::quit);
  job.start();
  if (!finished) loop.exec();
  if (!finished) {
    job.setAutoDelete(true);
    if (error) *error = QCoreApplication::translate("orv::KeychainCredentialStore", "the secret store did not answer");
    return false;
  }
  if (job.error() == QKeychain::EntryNotFound && missing_is_fine) return true;
  if (job.error() != QKeychain::NoError) {
    if (error) *error = job.errorString();
    return false;
  }
  return true;
}

}  // namespace

bool KeychainCredentialStore::WritePassword(const QString& user, const QString& password, QString* error) {
  auto* job = new QKeychain::WritePasswordJob(QString::fromUtf8(kService));
  job->setInsecureFallback(false);  // never a plain file
  job->setKey(user);
  job->setTextData(password);
  const bool ok = RunJob(*job, error);
  if (!job->autoDelete()) delete job;
  return ok;
}

bool KeychainCredentialStore::ReadPassword(const QString& user, QString* password, QString* error) {
  auto* job = new QKeychain::ReadPasswordJob(QString::fromUtf8(kService));
  job->setInsecureFallback(false);
  job->setKey(user);
  const bool ok = RunJob(*job, error);
  if (ok && password) *password = job->textData();
  if (!job->autoDelete()) delete job;
  return ok;
}

bool KeychainCredentialStore::DeletePassword(const QString& user, QString* error) {
  auto* job = new QKeychain::DeletePasswordJob(QString::fromUtf8(kService));
  job->setInsecureFallback(false);
  job->setKey(user);
  const bool ok = RunJob(*job, error, true);
  if (!job->autoDelete()) delete job;
  return ok;
}

bool KeychainCredentialStore::CheckAvailable(QString* error) {
  auto* job = new QKeychain::ReadPasswordJob(QString::fromUtf8(kService));
  job->setInsecureFallback(false);
  job->setKey(QString::fromUtf8(kCheckKey));
  const bool ok = RunJob(*job, error, true);
  if (!job->autoDelete()) delete job;
  return ok;
}

}  // namespace orv
