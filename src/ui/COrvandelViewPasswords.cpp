// "Change password…": the view's side of a password change (see COrvandelView.h and
// PasswordChange.h). UI thread only.

#include <QStringList>
#include <algorithm>
#include <memory>
#include <utility>

#include "model/DeviceCredentials.h"
#include "ops/DeviceCommands.h"
#include "ops/NewPasswords.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CChangePasswordDlg.h"
#include "ui/CCredentialsDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CameraTexts.h"
#include "ui/CredentialStore.h"
#include "ui/MessageBox.h"
#include "ui/PasswordChange.h"
#include "ui/UiThread.h"

namespace orv {

namespace {

constexpr qsizetype kMaxNamedCameras = 15;

QString Who(const QString& name, const QString& address) {
  return name.isEmpty() ? address : name + QStringLiteral(" (") + address + QLatin1Char(')');
}

// "name (address)" lines, a screenful at most, then how many more.
QString NamedLines(const QStringList& who) {
  QStringList lines = who.mid(0, kMaxNamedCameras);
  if (who.size() > kMaxNamedCameras) lines << COrvandelView::tr("and %1 more").arg(who.size() - kMaxNamedCameras);
  return lines.join(QLatin1Char('\n'));
}

// The list's row of the camera with MAC `mac`, null when the list has none.
CameraRecord* RowOfMac(CCameraListCtrl* list, const std::string& mac) {
  for (int row = 0; list && row < list->RowCount(); ++row)
    if (CameraRecord* record = list->RecordAt(row); record && FormatKnownMac(record->mac) == mac) return record;
  return nullptr;
}

}  // namespace

void COrvandelView::ChangeSelectedPasswords() {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || !list_ || password_change_) return;
  std::vector<CameraRecord*> selected = list_->SelectedRecords();
  selected.erase(std::remove(selected.begin(), selected.end(), nullptr), selected.end());
  if (selected.empty() || RefuseBusy(selected)) return;
  SessionCredentials& credentials = frame_->Session().Credentials();
  // The account the cameras go as now, when they share one; else the default's.
  std::string user = credentials.For(*selected.front()).user;
  for (const CameraRecord* camera : selected)
    if (credentials.For(*camera).user != user) user = credentials.Default().user;
  // Whether the new passwords can be kept beyond this session (as the credentials dialog asks).
  CredentialStore* store = frame_->GetCredentialStore();
  QString store_problem;
  if (!store || !store->CheckAvailable(&store_problem))
    store_problem = store_problem.isEmpty() ? tr("no secret store") : store_problem;

  CChangePasswordDlg dialog(frame_, static_cast<int>(selected.size()), QString::fromStdString(user), store_problem);
  if (dialog.exec() != QDialog::Accepted || frame_->IsShutDown()) {
    dialog.TakePassword();
    return;
  }
  auto change = std::make_unique<PasswordChange>();
  change->passwords.user = dialog.User().toStdString();
  change->generated = dialog.Generate();
  change->persist = store_problem.isEmpty();
  std::string typed = dialog.TakePassword();
  if (!change->generated) change->passwords.passwords.push_back(std::move(typed));

  // The selection may have changed under the dialog: what is selected now, and free.
  selected = list_->SelectedRecords();
  selected.erase(std::remove(selected.begin(), selected.end(), nullptr), selected.end());
  if (selected.empty() || RefuseBusy(selected)) return;
  list_->ClearCommandResults();
  // A camera's new password is kept by its MAC: one without a MAC gets none. One reached over
  // plain HTTP gets it only with the user's word, asked once for all of them (as the command
  // line's --allow-basic, the word serves Basic to them too, for this session).
  std::vector<CameraRecord*> plain;
  for (CameraRecord* camera : selected) {
    const std::string mac = FormatKnownMac(camera->mac);
    if (mac.empty()) {
      list_->SetResultText(camera, tr("not sent: no MAC address to keep the password by"), true);
      continue;
    }
    if (PasswordTravelsInClear(*camera, frame_->HttpsFirst()) && !credentials.For(*camera).plain_basic)
      plain.push_back(camera);
    change->cameras.push_back({mac, QString::fromStdString(camera->name), QString::fromStdString(camera->ip_address)});
  }
  if (!plain.empty()) {
    QStringList who;
    std::vector<std::string> keys;
    for (const CameraRecord* camera : plain) {
      who << Who(QString::fromStdString(camera->name), QString::fromStdString(camera->ip_address));
      keys.push_back(FormatKnownMac(camera->mac));
    }
    const size_t n = plain.size();
    const QString question =
        (n == 1 ? tr("1 camera is reached over plain HTTP: anyone on the network can read its new password on the "
                     "way. Send it to this camera?")
                : tr("%1 cameras are reached over plain HTTP: anyone on the network can read their new password on "
                     "the way. Send it to these cameras?")
                      .arg(n)) +
        QStringLiteral("\n\n") + NamedLines(who) + QStringLiteral("\n\n") +
        tr("Yes also allows Basic authentication to them until Orvandel closes. No leaves them out; over HTTPS "
           "no such word is needed.");
    if (MessageBox::Show(frame_, question, BatchCaption(CommandKind::SetPassword), MessageBox::kYesNoDefaultNo,
                         MessageBox::kWarning)) {
      frame_->AllowPlainBasic(keys, false);
    } else {
      for (CameraRecord* camera : plain) {
        list_->SetResultText(camera, tr("not sent: plain HTTP"), true);
        const std::string mac = FormatKnownMac(camera->mac);
        change->cameras.erase(std::remove_if(change->cameras.begin(), change->cameras.end(),
                                             [&](const PasswordChange::Camera& c) { return c.mac == mac; }),
                              change->cameras.end());
      }
    }
    if (frame_->IsShutDown()) return;
  }
  if (change->cameras.empty()) return;
  // Generated before anything is sent: without random bytes nothing is.
  if (change->generated && !GeneratePasswords(change->cameras.size(), change->passwords.passwords)) {
    MessageBox::Show(frame_, tr("No random bytes for the new passwords; nothing was sent."),
                     BatchCaption(CommandKind::SetPassword), MessageBox::kOk, MessageBox::kError);
    return;
  }
  const size_t first = static_cast<size_t>(dialog.FirstCameras());
  const size_t count = first == 0 || first >= change->cameras.size() ? change->cameras.size() : first;
  password_change_ = std::move(change);
  if (!StartPasswordWave(count)) password_change_.reset();
  frame_->UpdateCommandStates();
}

uint64_t COrvandelView::PasswordWaveBatch() const { return password_change_ ? password_change_->batch : 0; }

bool COrvandelView::StartPasswordWave(size_t count) {
  PasswordChange& change = *password_change_;
  BatchPlan plan = Plan(CommandKind::SetPassword);
  plan.check = true;  // a new password is always checked
  plan.password.user = change.passwords.user;
  std::vector<CameraRecord*> rows;
  change.wave.clear();
  for (; change.next < change.cameras.size() && count > 0; ++change.next, --count) {
    PasswordChange::Camera& camera = change.cameras[change.next];
    CameraRecord* row = RowOfMac(list_, camera.mac);
    if (!row) {
      camera.result = tr("no longer listed");
      continue;
    }
    camera.sent = true;
    rows.push_back(row);
    change.wave.push_back(change.next);
    if (change.generated || plan.password.passwords.empty())
      plan.password.passwords.push_back(*change.passwords.For(change.next));
  }
  if (rows.empty() || !StartBatch(rows, std::move(plan))) return false;
  change.batch = next_batch_ - 1;  // the number StartBatch gave it
  return true;
}

void COrvandelView::KeepNewPasswords(const BatchRun& run) {
  PasswordChange& change = *password_change_;
  SessionCredentials& credentials = frame_->Session().Credentials();
  for (size_t i = 0; i < run.Cameras().size() && i < change.wave.size(); ++i) {
    PasswordChange::Camera& camera = change.cameras[change.wave[i]];
    const BatchCameraOutcome outcome = run.Outcome(i);
    const CheckResult* check = outcome.check ? &*outcome.check : nullptr;
    camera.took = outcome.reported && check && check->outcome == CheckOutcome::kVerified;
    if (!camera.took) {
      camera.result = outcome.reported ? CameraTextList(QString::fromStdString(OutcomeText(outcome.result, check)))
                                       : tr("no result");
      continue;
    }
    // Its own account from now on; the others keep theirs (or the default) untouched.
    DeviceCredentials account = credentials.For(*run.Cameras()[i]);
    account.user = change.passwords.user;
    account.password = *change.passwords.For(change.wave[i]);
    QString error;
    if (!CCredentialsDlg::KeepCameraAccount(credentials, frame_->GetCredentialStore(),
                                            QString::fromStdString(camera.mac), account, change.persist, &error) &&
        change.store_error.isEmpty())
      change.store_error = error;
  }
}

void COrvandelView::PasswordWaveEnded(const QString& text, bool cancelled) {
  PasswordChange& change = *password_change_;
  size_t sent = 0, took = 0;
  QStringList short_of;
  for (const PasswordChange::Camera& camera : change.cameras) {
    if (!camera.sent) continue;
    ++sent;
    if (camera.took)
      ++took;
    else
      short_of << QStringLiteral("  %1: %2").arg(Who(camera.name, camera.address), camera.result);
  }
  const size_t rest = change.cameras.size() - change.next;
  if (rest == 0 || cancelled) {
    EndPasswordChange(text);
    return;
  }
  QString question = tr("%1 of %2 cameras took the new password. Change the other %3?").arg(took).arg(sent).arg(rest);
  if (!short_of.isEmpty()) question += QStringLiteral("\n\n") + NamedLines(short_of);
  const bool go_on =
      MessageBox::Show(frame_, question, BatchCaption(CommandKind::SetPassword),
                       took == sent ? MessageBox::kYesNo : MessageBox::kYesNoDefaultNo, MessageBox::kNoIcon);
  if (frame_->IsShutDown()) return;
  if (go_on && StartPasswordWave(rest)) {
    frame_->UpdateCommandStates();
    return;
  }
  // The rest are sent nothing.
  for (PasswordChange::Camera& camera : change.cameras) {
    if (camera.sent) continue;
    if (CameraRecord* row = RowOfMac(list_, camera.mac)) list_->SetResultText(row, tr("not sent"), true);
  }
  EndPasswordChange(QString());
}

void COrvandelView::EndPasswordChange(const QString& text) {
  std::unique_ptr<PasswordChange> change = std::move(password_change_);
  frame_->UpdateCommandStates();
  size_t sent = 0, took = 0;
  QString lines;
  for (size_t k = 0; k < change->cameras.size(); ++k) {
    const PasswordChange::Camera& camera = change->cameras[k];
    sent += camera.sent ? 1 : 0;
    if (!camera.took) continue;
    ++took;
    if (change->generated)
      lines += QStringLiteral("%1\t%2\t%3\t%4\n")
                   .arg(camera.name.isEmpty() ? QStringLiteral("-") : camera.name, camera.address,
                        QString::fromStdString(camera.mac), QString::fromStdString(*change->passwords.For(k)));
  }
  QString said = text.isEmpty() ? QString() : text + QStringLiteral("\n\n");
  said += tr("%1 of %2 cameras took the new password; Orvandel uses it for them from now on. The others keep their "
             "old password, and Orvandel keeps using it for them.")
              .arg(took)
              .arg(sent);
  if (!change->persist)
    said += tr("\n\nThe desktop's secret store is not available: the new passwords are used until Orvandel closes.");
  else if (!change->store_error.isEmpty())
    said += tr("\n\nThe desktop's secret store could not keep the new passwords (%1): they are used until Orvandel "
               "closes.")
                .arg(change->store_error);
  MessageBox::Show(frame_, said, BatchCaption(CommandKind::SetPassword), MessageBox::kOk,
                   took == sent ? MessageBox::kInformation : MessageBox::kWarning);
  if (frame_->IsShutDown() || lines.isEmpty()) return;
  {
    CNewPasswordsDlg shown(frame_, lines, change->persist && change->store_error.isEmpty());
    shown.exec();
  }
  lines.fill(QLatin1Char(' '));
}

}  // namespace orv
