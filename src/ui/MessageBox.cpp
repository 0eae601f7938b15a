#include "ui/MessageBox.h"

#include <QMessageBox>
#include <deque>

namespace orv {

namespace {

struct Seam {
  bool intercept = false;
  std::deque<bool> answers;
  std::vector<ShownBox> shown;
};

Seam& TheSeam() {
  static Seam seam;
  return seam;
}

}  // namespace

bool MessageBox::Show(QWidget* owner, const QString& text, const QString& caption, Buttons buttons, Icon icon) {
  Seam& seam = TheSeam();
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
  TheSeam().intercept = on;
  if (!on) TheSeam().answers.clear();
}

bool MessageBox::IsIntercepting() { return TheSeam().intercept; }

void MessageBox::QueueAnswer(bool ok) { TheSeam().answers.push_back(ok); }

const std::vector<ShownBox>& MessageBox::Shown() { return TheSeam().shown; }

void MessageBox::ClearShown() { TheSeam().shown.clear(); }

}  // namespace orv
