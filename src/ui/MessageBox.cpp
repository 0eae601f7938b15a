#include "ui/MessageBox.h"

#include <QMessageBox>
#include <deque>

namespace orv {

namespace {

struct MessageBoxSeam {
  bool intercept = false;
  std::deque<bool> answers;
  std::vector<ShownBox> shown;
};

MessageBoxSeam& TheMessageBoxSeam() {
  static MessageBoxSeam seam;
  return seam;
}

}  // namespace

bool MessageBox::Show(QWidget* owner, const QString& text, const QString& caption, Buttons buttons, Icon icon) {
  MessageBoxSeam& seam = TheMessageBoxSeam();
  if (seam.intercept) {
    seam.shown.push_back({text, caption, buttons, icon, owner != nullptr});
    if (seam.answers.empty()) return true;
    const bool answer = seam.answers.front();
    seam.answers.pop_front();
    return answer;
  }
  QMessageBox::Icon qicon = QMessageBox::NoIcon;
  switch (icon) {
    case kInformation:
      qicon = QMessageBox::Information;
      break;
    case kWarning:
      qicon = QMessageBox::Warning;
      break;
    case kError:
      qicon = QMessageBox::Critical;
      break;
    default:
      break;
  }
  QMessageBox::StandardButtons standard = QMessageBox::Ok;
  QMessageBox::StandardButton default_button = QMessageBox::Ok;
  switch (buttons) {
    case kOkCancel:
      standard = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case kYesNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      default_button = QMessageBox::Yes;
      break;
    case kYesNoDefaultNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      default_button = QMessageBox::No;
      break;
    default:
      break;
  }
  QMessageBox box(qicon, caption, text, standard, owner);
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setDefaultButton(default_button);
  const int answer = box.exec();
  return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void MessageBox::Intercept(bool on) {
  TheMessageBoxSeam().intercept = on;
  if (!on) TheMessageBoxSeam().answers.clear();
}

bool MessageBox::IsIntercepting() { return TheMessageBoxSeam().intercept; }

void MessageBox::QueueAnswer(bool ok) { TheMessageBoxSeam().answers.push_back(ok); }

const std::vector<ShownBox>& MessageBox::Shown() { return TheMessageBoxSeam().shown; }

void MessageBox::ClearShown() { TheMessageBoxSeam().shown.clear(); }

}  // namespace orv
